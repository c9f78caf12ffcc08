// Wheel deltas in pixels as wheel clicks (core/wheel_units.h), for the
// backends that send clicks: X's wheel buttons, and the clicks beside the
// pixels on wlroots and uinput.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/wheel_units.h"

namespace backend {

class WheelSteps {
 public:
  struct Turn {
    int64_t steps;   // whole clicks, positive up, at most kMaxClicks
    int64_t pixels;  // the delta, bounded
  };

  // One wheel line's clicks, carrying travel under a click to the next line.
  Turn turn(int32_t delta) {
    namespace wheel = injector::wheel;
    // A turn the other way starts afresh, as on X: carried travel would
    // swallow it.
    if ((delta < 0 && remainder_ > 0) || (delta > 0 && remainder_ < 0)) remainder_ = 0;
    int64_t travel = remainder_ + delta;
    remainder_ = travel % wheel::kPixelsPerClick;
    return {std::clamp(travel / wheel::kPixelsPerClick, -wheel::kMaxClicks, wheel::kMaxClicks),
            wheel::boundedPixels(delta)};
  }

 private:
  // Always under one click.
  int64_t remainder_ = 0;
};

}  // namespace backend
