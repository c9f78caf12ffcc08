// One posted event as the INPUT records that SendInput takes. Kept apart
// from the calls that send them, so that the arithmetic is tested against a
// desktop of any shape.
#pragma once

#include <windows.h>

#include <vector>

#include "standin/cg.h"

namespace windows {

// What the translation asks of the system.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // The virtual desktop: every monitor's rectangle inside it.
  virtual RECT virtualScreen() const = 0;
  // The monitor nearest to a point of the virtual desktop.
  virtual RECT nearestMonitor(POINT at) const = 0;
  // Where the cursor is now; asked only for a NaN coordinate.
  virtual POINT cursor() const = 0;
  // The current layout's virtual key for a scan code, 0 for none.
  virtual WORD layoutKey(WORD scan) const = 0;
};

// The most wheel units (injector::wheel's, 120 a notch) one INPUT carries:
// 273 notches, within mouseData's signed range.
inline constexpr int kMaxWheelUnitsPerInput = 32760;

// Of these monitors (at least one), the one that holds the point, or else
// the one nearest to it.
RECT nearestOf(const std::vector<RECT>& monitors, POINT at);

// The smallest rectangle that holds all the monitors (at least one).
RECT unionOf(const std::vector<RECT>& monitors);

// A coordinate to whole pixels: rounded to nearest, half away from zero,
// `current` for NaN, infinities and huge values to far beyond any desktop.
LONG toPixel(double value, LONG current);

// A pixel of [origin, origin + size) to SendInput's 0..65535 scale, aimed
// at the pixel's centre, so that Windows maps it back to the same pixel.
LONG toAbsolute(LONG pixel, LONG origin, LONG size);

// Appends the INPUT records of one event.
void translate(const CGEvent& event, const Desktop& desktop, std::vector<INPUT>& out);

}  // namespace windows
