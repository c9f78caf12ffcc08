#include "geometry/box.h"

#include <algorithm>
#include <limits>

namespace geometry {

Box boundingBox(const std::vector<Box>& boxes) {
  int64_t left = std::numeric_limits<int64_t>::max(), top = left;
  int64_t right = std::numeric_limits<int64_t>::min(), bottom = right;
  for (const Box& b : boxes) {
    if (b.empty()) continue;
    left = std::min(left, b.x);
    top = std::min(top, b.y);
    right = std::max(right, b.x + b.width);
    bottom = std::max(bottom, b.y + b.height);
  }
  if (left > right) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace geometry
