// The key command "K" and the modifier flags that ride on every mouse and
// key event after it.
#pragma once

#include <cstdint>
#include <optional>

#include "core/words.h"
#include "core/event_services.h"

namespace injector {

// Modifier bits now held: only the five masks of modFlag are ever set. The
// left and right key of a kind share one bit.
extern CGEventFlags flags;

// The mask of a modifier keycode (54 to 62), no value for any other.
std::optional<CGEventFlags> modFlag(int64_t keycode);

// "K keycode state": a press when state is exactly "1", else a release.
void keyCommand(Words words);

}  // namespace injector
