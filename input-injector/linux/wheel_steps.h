// Wheel deltas in pixels as wheel clicks of 10 pixels, for the backends
// that send clicks: X's wheel buttons, and the clicks beside the pixels on
// wlroots and uinput.
#pragma once

#include <algorithm>
#include <cstdint>

namespace linux_input {

class WheelSteps {
 public:
  // Pixels of travel per click: one line at macOS's default.
  static constexpr int64_t kPixelsPerStep = 10;
  // At most this many clicks per wheel line, and the pixels to match; the
  // rest of a larger delta is dropped, not carried. A 32-bit delta could ask
  // for 214 million clicks, which would hold up the stream for minutes on
  // X; this many (500,000 pixels) is far more than one real scroll and takes
  // an X server about a tenth of a second.
  static constexpr int64_t kMaxSteps = 50000;
  static constexpr int64_t kMaxPixels = kMaxSteps * kPixelsPerStep;

  struct Turn {
    int64_t steps;   // whole clicks, positive up
    int64_t pixels;  // the delta, bounded
  };

  // One wheel line's clicks, carrying travel under a click to the next line.
  Turn turn(int32_t delta) {
    // A turn the other way starts afresh, as on X: carried travel would
    // swallow it.
    if ((delta < 0 && remainder_ > 0) || (delta > 0 && remainder_ < 0)) remainder_ = 0;
    int64_t travel = remainder_ + delta;
    remainder_ = travel % kPixelsPerStep;
    return {std::clamp(travel / kPixelsPerStep, -kMaxSteps, kMaxSteps),
            std::clamp<int64_t>(delta, -kMaxPixels, kMaxPixels)};
  }

 private:
  // Always under one click.
  int64_t remainder_ = 0;
};

}  // namespace linux_input
