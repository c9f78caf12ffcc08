// Where a position in the logical layout lands on the monitors, for the
// backends that post a position per monitor (mutter's streams, the EIS
// regions of mutter or a portal). mutter takes pointer positions per
// monitor, in that monitor's stream pixels, and clamps a point only to the
// monitor the pointer is already on; so the backend clamps itself, to the
// layout box and then to the nearest monitor.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geometry/box.h"
#include "standin/cg.h"
#include "wayland/output_layout.h"

namespace wayland {

// One monitor as the backend posts to it.
struct Monitor {
  // The connector, as mutter's screen cast names it ("Meta-0", "DP-1").
  std::string connector;
  // Its place and size in the layout: where a window on it sees (0, 0),
  // and the size in the pixels its windows see.
  geometry::Box logical;
  // Stream pixels per logical pixel, on each axis: its scale.
  double scaleX = 1;
  double scaleY = 1;
};

// The monitors of a Wayland layout, with the scale their modes give.
std::vector<Monitor> monitorsOf(const std::vector<OutputLayout::Monitor>& outputs);

// The bounding box of the monitors.
geometry::Box boxOf(const std::vector<Monitor>& monitors);

// A position on one monitor.
struct Target {
  std::size_t monitor;
  // Where it is in the logical layout, to compare with the next.
  Point logical;
  // Pixels from the monitor's corner, in its stream.
  double x;
  double y;
};

// Where `at` lands: placed in the box as on the other Wayland backends
// (place(): steps of 1/256 pixel, infinities to the edges, NaN kept
// at `known`), then, in a part of the box no monitor covers, moved to the
// nearest monitor's nearest whole pixel. Nothing without a monitor, or with
// both axes NaN before anything was sent.
std::optional<Target> placeOnMonitors(CGPoint at, std::optional<Point> known,
                                      const std::vector<Monitor>& monitors);

}  // namespace wayland
