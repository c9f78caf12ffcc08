// Where positions land on mutter's monitors: the box, then the nearest
// monitor, in each monitor's stream pixels.
#include "wayland/monitors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using wayland::Monitor;
using geometry::Box;
using Outputs = std::vector<wayland::OutputLayout::Monitor>;

TEST(MonitorLayout, TheScaleComesFromTheModeTurnedOrNot) {
  auto monitors = wayland::monitorsOf(Outputs{{"A", Box{0, 0, 1280, 720}, 2560, 1440, 2},
                                             {"B", Box{1280, 0, 720, 1280}, 1280, 720, 1},
                                             {"C", Box{2000, 0, 100, 100}, 0, 0, 1},
                                             {"D", Box{2100, 0, 2560, 1440}, 2560, 1440, 2}});
  ASSERT_EQ(monitors.size(), 4u);
  EXPECT_EQ(monitors[0].scaleX, 2);
  EXPECT_EQ(monitors[0].scaleY, 2);
  EXPECT_EQ(monitors[1].scaleX, 1);  // turned a quarter
  EXPECT_EQ(monitors[1].scaleY, 1);
  EXPECT_EQ(monitors[2].scaleX, 1);  // no mode known
  // A layout in device pixels: the size its windows see.
  EXPECT_EQ(monitors[3].logical, (Box{2100, 0, 1280, 720}));
  EXPECT_EQ(monitors[3].scaleX, 2);
}

TEST(MonitorLayout, PointsGoToTheNearestMonitor) {
  // A 1280x720 monitor at scale 2 and a lower 800x600 one on its right: the
  // box is 2080x900, and its corners below the first and above the second
  // belong to neither.
  const std::vector<Monitor> monitors = {{"A", Box{0, 0, 1280, 720}, 2, 2},
                                         {"B", Box{1280, 300, 800, 600}, 1, 1}};
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    CGPoint at;
    std::size_t monitor;
    double x, y;  // stream pixels
  };
  const Case cases[] = {
      {{10.5, 20.25}, 0, 21, 40.5}, {{1279.5, 719.75}, 0, 2559, 1439.5},
      {{1280, 300}, 1, 0, 0},       {{2079.5, 899.5}, 1, 799.5, 599.5},
      {{100, 850}, 0, 200, 1438},                              // below the first: its last row
      {{1500, 100}, 1, 220, 0},                                // above the second: its first row
      {{1300, 290}, 1, 20, 0},                                 // nearer the second than the first
      {{5000, 5000}, 1, 799, 599},                             // off the box: its corner, then B's
      {{-inf, inf}, 0, 0, 1438},    {{10.001, 5}, 0, 20, 10},  // 1/256 pixel steps
  };
  for (const Case& c : cases) {
    auto t = wayland::placeOnMonitors(c.at, std::nullopt, monitors);
    ASSERT_TRUE(t) << c.at.x << "," << c.at.y;
    EXPECT_EQ(t->monitor, c.monitor) << c.at.x << "," << c.at.y;
    EXPECT_EQ(t->x, c.x) << c.at.x << "," << c.at.y;
    EXPECT_EQ(t->y, c.y) << c.at.x << "," << c.at.y;
  }
  // NaN keeps that axis where the pointer was; nothing without a monitor or
  // a known position.
  auto t = wayland::placeOnMonitors({NAN, 400}, wayland::Point{1500, 350}, monitors);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->monitor, 1u);
  EXPECT_EQ(t->logical, (wayland::Point{1500, 400}));
  EXPECT_FALSE(wayland::placeOnMonitors({NAN, NAN}, std::nullopt, monitors));
  EXPECT_FALSE(wayland::placeOnMonitors({1, 1}, std::nullopt, {}));
}

}  // namespace
