// The key command "K", which keeps the modifiers held (the state's flags)
// that ride on every mouse and key event after it.
#pragma once

#include <cstdint>
#include <optional>

#include "core/state.h"
#include "core/words.h"

namespace injector {

// The mask of a modifier keycode (54 to 62), no value for any other.
std::optional<CGEventFlags> modFlag(int64_t keycode);

// "K keycode state": a press when state is exactly "1", else a release.
void keyCommand(State& state, Words words);

}  // namespace injector
