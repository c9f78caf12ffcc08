// From a line to its command: the command words, how many words each needs,
// and their handlers.
#pragma once

#include <string_view>

namespace injector {

// Splits one line and runs the handler of its command, if any.
void handleLine(std::string_view line);

}  // namespace injector
