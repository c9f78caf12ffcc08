// The pointer commands "M", "D" and "U", which keep the pointer's part of
// the state (position, buttons held, click sequence) from one to the next.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "core/words.h"

namespace injector {

// Presses less than this apart, in seconds, continue a click sequence.
inline constexpr double kClickWindow = 0.4;

// Creates, completes (click state and the held modifiers), posts and
// releases one mouse event. Does nothing more when the event cannot be
// created.
void mouse(const State& state, CGEventType type, CGPoint position, CGMouseButton button,
           int64_t clicks = 1);

// "M x y": a move, or a drag while button 0 or 2 is held.
void moveCommand(State& state, Words words);
// "D button x y": a press, counted into the click sequence.
void pressCommand(State& state, Words words);
// "U button x y": a release, carrying the latest press's click count.
void releaseCommand(State& state, Words words);

}  // namespace injector
