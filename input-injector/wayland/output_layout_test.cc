// Where requested pointer positions land in the output layout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wayland/output_layout.h"

namespace {

using geometry::Box;
using wayland::place;
using wayland::Point;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

TEST(Place, RoundsClampsAndKeepsNan) {
  // Two outputs side by side, the second higher: a box from (-100, -50).
  const Box box{-100, -50, 2000, 1100};
  struct Case {
    CGPoint at;
    std::optional<Point> known;
    std::optional<Point> expected;
  };
  const Case cases[] = {
      {{640, 400}, {}, Point{640, 400}},
      // Sub-pixel positions keep 1/256 pixel, rounded to the nearest.
      {{10.4, 10.6}, {}, Point{2662 / 256.0, 2714 / 256.0}},
      {{0.5, -0.25}, {}, Point{0.5, -0.25}},
      // The box's first and last pixels; off it, clamped to them.
      {{-100, -50}, {}, Point{-100, -50}},
      {{1899, 1049}, {}, Point{1899, 1049}},
      {{1899.5, 1049.999}, {}, Point{1899.5, 1050 - 1 / 256.0}},
      {{1900, 1050}, {}, Point{1899, 1049}},
      {{-101, 5000}, {}, Point{-100, 1049}},
      {{1e300, -1e300}, {}, Point{1899, -50}},
      {{kInf, -kInf}, {}, Point{1899, -50}},
      {{-kInf, kInf}, {}, Point{-100, 1049}},
      // NaN keeps the axis where the pointer was sent last...
      {{kNan, 300}, Point{70.5, 80}, Point{70.5, 300}},
      {{700, kNan}, Point{70, 80.25}, Point{700, 80.25}},
      {{kNan, kNan}, Point{70, 80}, Point{70, 80}},
      // ...and where nothing was sent yet, takes the box's origin, or
      // sends nothing at all.
      {{kNan, 300}, {}, Point{-100, 300}},
      {{kNan, kNan}, {}, std::nullopt},
      // The last position may lie off a layout that has since shrunk.
      {{kNan, 5}, Point{4000, 80}, Point{1899, 5}},
  };
  for (const Case& c : cases) {
    auto got = place(c.at, c.known, box);
    EXPECT_EQ(got, c.expected) << c.at.x << "," << c.at.y << " -> "
                               << (got ? std::to_string(got->x) + "," + std::to_string(got->y) : "nothing");
  }
}

TEST(Place, OneAxisInStepsOfAnyGrid) {
  // A box from -100, 2000 pixels wide: the uinput device's grid of whole
  // pixels beside the Wayland backends' of 1/256 pixel.
  struct Case {
    double value;
    int64_t steps;
    double expected;
  };
  const Case cases[] = {
      {-100, 1, 0},
      {-100.4, 1, 0},
      // Rounded once, half to even.
      {-99.5, 1, 0},
      {-98.5, 1, 2},
      {1899.4, 1, 1999},
      {1899.6, 1, 1999},
      {-99.6, 256, 102},
      // The last step inside; beyond the box, its last whole pixel.
      {1899.999, 256, 2000 * 256 - 1},
      {1900, 256, 1999 * 256},
      {1e300, 256, 1999 * 256},
      {kInf, 1, 1999},
      {-kInf, 256, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wayland::placeAxis(c.value, -100, 2000, c.steps), c.expected)
        << c.value << " in steps of 1/" << c.steps;
}

TEST(Place, NothingWithoutAnOutput) {
  EXPECT_EQ(place({5, 5}, Point{1, 1}, Box{}), std::nullopt);
  EXPECT_EQ(place({5, 5}, {}, Box{0, 0, 0, 768}), std::nullopt);
}

}  // namespace
