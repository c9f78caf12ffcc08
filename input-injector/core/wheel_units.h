// What a W line's pixels are worth in the wheel's other units, and how far
// one line may scroll: the rules that every sink posting a wheel turn
// shares, the Linux backends and Windows' SendInput alike. They live beside
// the W command, in the portable core, because that is the one layer every
// product builds on; Windows is no Linux backend.
#pragma once

#include <algorithm>
#include <cstdint>

namespace injector::wheel {

// Pixels of travel per wheel click (X's wheel buttons, evdev's REL_WHEEL,
// a Windows notch): one line at macOS's default.
inline constexpr int64_t kPixelsPerClick = 10;

// At most this many clicks per W line, and the pixels to match; the rest of
// a larger delta is dropped, not carried. A 32-bit delta could ask for 214
// million clicks, which would hold up the stream for minutes on X; this
// many (500,000 pixels) is far more than one real scroll and takes an X
// server about a tenth of a second, and the pixels fit a wl_fixed.
inline constexpr int64_t kMaxClicks = 50000;
inline constexpr int64_t kMaxPixels = kMaxClicks * kPixelsPerClick;

// High-resolution wheel units (evdev's REL_WHEEL_HI_RES, Windows'
// WHEEL_DELTA): 120 a click, and so 12 a pixel.
inline constexpr int64_t kHiResPerClick = 120;
inline constexpr int64_t kHiResPerPixel = kHiResPerClick / kPixelsPerClick;
static_assert(kHiResPerPixel * kPixelsPerClick == kHiResPerClick);

// One W line's delta within the bound, positive up as given.
inline int64_t boundedPixels(int32_t delta) { return std::clamp<int64_t>(delta, -kMaxPixels, kMaxPixels); }

}  // namespace injector::wheel
