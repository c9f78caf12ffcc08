// Standard input read whole, for the text to type.
#pragma once

#include <string>

namespace text {

// Reads fd to its end into `text`. A descriptor that would block is waited
// on, as the product waits on its input. False, with the system's reason in
// `error`, on a read error: a host never types half a text.
bool readAll(int fd, std::string& text, std::string& error);

}  // namespace text
