// From a line to its command: the command words, how many words each needs,
// and their handlers.
#pragma once

#include <string_view>

#include "core/state.h"

namespace injector {

// Splits one line and runs the handler of its command, if any, on the state.
void handleLine(State& state, std::string_view line);

}  // namespace injector
