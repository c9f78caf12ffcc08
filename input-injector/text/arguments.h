// The command line's arguments as UTF-8, one sibling file per platform:
// POSIX hands them over as they are, Windows in its ANSI code page unless
// asked for them in UTF-16.
#pragma once

#include <string>
#include <vector>

namespace text {

// The arguments after the program's name.
std::vector<std::string> arguments(int argc, char** argv);

}  // namespace text
