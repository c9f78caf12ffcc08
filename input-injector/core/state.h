// What the program keeps from one line to the next. startUp() makes it and
// every handler is handed it, so that a test starts from a fresh one.
#pragma once

#include <cstdint>
#include <set>

#include "core/event_services.h"

namespace injector {

struct State {
  // Long before any real clock reading (about the year 1), and finite, so
  // that every interval from it is an ordinary number far above the click
  // window: the first press is a single click.
  static constexpr double kDistantPast = -62135596800.0;

  // Made once at start-up and never released; may be null, and is then
  // passed on to every create call unchanged.
  CGEventSourceRef source = nullptr;
  // The position this program last sent; never read back from the system.
  CGPoint last{0, 0};
  // Button numbers pressed and not yet released (0 left, 1 middle, 2 right,
  // any other number acts as left).
  std::set<int64_t> down;
  // Wall-clock time of the latest press, in seconds.
  double lastClick = kDistantPast;
  // Place of the latest press in its click sequence: 1 single, 2 double, ...
  int64_t clickCount = 1;
  // Modifier bits now held: only the five masks of modFlag (key.h) are ever
  // set. The left and right key of a kind share one bit.
  CGEventFlags flags = 0;
};

}  // namespace injector
