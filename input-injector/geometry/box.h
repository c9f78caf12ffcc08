// Rectangles in the units of M lines, for the backends, the products and
// the check alike: a box, an output with its scale, and the box that
// bounds several.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace geometry {

// A rectangle in the coordinates of the product's M lines: the check's, and
// the backends' own for their screens and outputs.
struct Box {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;
  // Whether it covers no pixel at all.
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Box&) const = default;
};

// One output, monitor or screen, in the same coordinates; scale is how many
// of its physical pixels one unit of those coordinates spans.
struct Output {
  std::string name;
  Box box;
  double scale = 1;
  bool operator==(const Output&) const = default;
};

// "1280x720 at 0,0": how the check's words give a box.
inline std::string describe(const Box& b) {
  return std::to_string(b.width) + "x" + std::to_string(b.height) + " at " + std::to_string(b.x) + "," +
         std::to_string(b.y);
}

// The smallest box that holds every box that is not empty; an empty box at
// 0,0 when none is.
Box boundingBox(const std::vector<Box>& boxes);

}  // namespace geometry
