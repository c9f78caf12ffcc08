// The pointer commands "M", "D" and "U", and the pointer state they keep
// from one command to the next.
#pragma once

#include <cstdint>
#include <set>

#include "core/words.h"
#include "core/event_services.h"

namespace injector {

// The position this program last sent; never read back from the system.
extern CGPoint last;
// Button numbers pressed and not yet released (0 left, 1 middle, 2 right,
// any other number acts as left).
extern std::set<int64_t> down;
// Wall-clock time of the latest press, in seconds.
extern double lastClick;
// Place of the latest press in its click sequence: 1 single, 2 double, ...
extern int64_t clickCount;

// Presses less than this apart, in seconds, continue a click sequence.
inline constexpr double kClickWindow = 0.4;

// The initial pointer state: no button down, (0, 0), no recent press.
void resetPointer();

// Creates, completes (click state and flags), posts and releases one mouse
// event. Does nothing more when the event cannot be created.
void mouse(CGEventType type, CGPoint position, CGMouseButton button, int64_t clicks = 1);

// "M x y": a move, or a drag while button 0 or 2 is held.
void moveCommand(Words words);
// "D button x y": a press, counted into the click sequence.
void pressCommand(Words words);
// "U button x y": a release, carrying the latest press's click count.
void releaseCommand(Words words);

}  // namespace injector
