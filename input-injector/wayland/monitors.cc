#include "wayland/monitors.h"

#include <algorithm>
#include <limits>

namespace wayland {

namespace {

bool inside(double value, int64_t origin, int64_t size) {
  return value >= static_cast<double>(origin) && value < static_cast<double>(origin + size);
}

// The value moved onto [origin, origin + size): off it, to the first or last
// whole pixel, as outside the box.
double onto(double value, int64_t origin, int64_t size) {
  if (inside(value, origin, size)) return value;
  return value < static_cast<double>(origin) ? static_cast<double>(origin)
                                             : static_cast<double>(origin + size - 1);
}

}  // namespace

std::vector<Monitor> monitorsOf(const std::vector<OutputLayout::Monitor>& outputs) {
  std::vector<Monitor> monitors;
  for (const auto& o : outputs) {
    Monitor m{o.name, o.logical, 1, 1};
    int64_t modeWidth = o.modeWidth, modeHeight = o.modeHeight;
    // A monitor turned a quarter: its mode is the other way round.
    if ((modeWidth > modeHeight) != (o.logical.width > o.logical.height)) std::swap(modeWidth, modeHeight);
    // mutter's default layout is in device pixels: xdg-output then tells a
    // scaled monitor's mode as its size, while its windows see the mode
    // divided by the scale. Those are the pixels the product speaks.
    if (o.scale > 1 && modeWidth == o.logical.width && modeHeight == o.logical.height) {
      m.logical.width = modeWidth / o.scale;
      m.logical.height = modeHeight / o.scale;
    }
    if (modeWidth > 0 && modeHeight > 0) {
      m.scaleX = static_cast<double>(modeWidth) / static_cast<double>(m.logical.width);
      m.scaleY = static_cast<double>(modeHeight) / static_cast<double>(m.logical.height);
    }
    monitors.push_back(std::move(m));
  }
  return monitors;
}

geometry::Box boxOf(const std::vector<Monitor>& monitors) {
  std::vector<geometry::Box> boxes;
  for (const Monitor& m : monitors) boxes.push_back(m.logical);
  return geometry::boundingBox(boxes);
}

std::optional<Target> placeOnMonitors(CGPoint at, std::optional<Point> known,
                                      const std::vector<Monitor>& monitors) {
  auto point = place(at, known, boxOf(monitors));
  if (!point) return std::nullopt;
  std::size_t best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  Point bestPoint = *point;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const geometry::Box& b = monitors[i].logical;
    Point p{onto(point->x, b.x, b.width), onto(point->y, b.y, b.height)};
    double dx = p.x - point->x, dy = p.y - point->y;
    double distance = dx * dx + dy * dy;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
      bestPoint = p;
    }
    if (distance == 0) break;
  }
  const Monitor& m = monitors[best];
  return Target{best, bestPoint, (bestPoint.x - static_cast<double>(m.logical.x)) * m.scaleX,
                (bestPoint.y - static_cast<double>(m.logical.y)) * m.scaleY};
}

}  // namespace wayland
