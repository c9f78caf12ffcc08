// The output layout as a real compositor (a private headless sway) tells it,
// and the observer's window on it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/wayland/launch.h"
#include "wayland/connection.h"
#include "testing/wayland/observer.h"
#include "wayland/output_layout.h"

namespace {

using geometry::Box;
using wayland_testing::Compositor;

// Connects as the product would, through the library's own variables.
std::unique_ptr<wayland::Connection> connectTo(const Compositor& compositor) {
  for (const std::string& entry : compositor.clientEnvironment()) {
    std::size_t eq = entry.find('=');
    setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
  }
  return wayland::Connection::open(backend::Deadline::startUp().share());
}

TEST(OutputLayoutSway, LogicalBoxOfScaledAndOffsetOutputs) {
  // The second output is 1600x1200 at scale 2: 800x600 logical, placed
  // right of the first and 200 lower.
  Compositor sway(wayland_testing::sway({{1280, 1024, 0, 0, 1}, {1600, 1200, 1280, 200, 2}}));
  auto connection = connectTo(sway);
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->socketPath(), sway.directory() + "/" + sway.socket());
  wayland::OutputLayout layout(*connection);
  ASSERT_TRUE(connection->roundtrip());
  EXPECT_TRUE(layout.logical());
  EXPECT_EQ(layout.outputs(), 2u);
  EXPECT_EQ(layout.box(), (Box{0, 0, 2080, 1024}));

  wayland_testing::Observer second(sway, 1);
  EXPECT_EQ(second.width(), 800);
  EXPECT_EQ(second.height(), 600);
}

// Headless outputs cannot be taken away in this sway (disabling one fails to
// commit), so the test adds one and moves it. A layout made and dropped on
// the connection first, as by a backend that did not connect, follows
// nothing after it is gone.
TEST(OutputLayoutSway, FollowsOutputsThatComeAndMove) {
  Compositor sway(wayland_testing::sway());
  auto connection = connectTo(sway);
  ASSERT_TRUE(connection);
  {
    wayland::OutputLayout dropped(*connection);
    ASSERT_TRUE(connection->roundtrip());
    EXPECT_EQ(dropped.outputs(), 1u);
  }
  wayland::OutputLayout layout(*connection);
  ASSERT_TRUE(connection->roundtrip());
  EXPECT_EQ(layout.box(), (Box{0, 0, 1280, 1024}));

  // Events that arrive between two flushes are handled by the next one.
  ASSERT_TRUE(wayland_testing::swayCommand(sway, "create_output"));
  ASSERT_TRUE(wayland_testing::swayCommand(sway, "output HEADLESS-2 mode 640x480 position 1280 0"));
  Box grown;
  for (int i = 0; i < 200 && (grown = layout.box()) == (Box{0, 0, 1280, 1024}); ++i) {
    usleep(20000);
    connection->flush();
  }
  EXPECT_EQ(grown, (Box{0, 0, 1920, 1024}));
  EXPECT_EQ(layout.outputs(), 2u);

  ASSERT_TRUE(wayland_testing::swayCommand(sway, "output HEADLESS-2 position -640 -480"));
  Box moved;
  for (int i = 0; i < 200 && (moved = layout.box()) == grown; ++i) {
    usleep(20000);
    connection->flush();
  }
  EXPECT_EQ(moved, (Box{-640, -480, 1920, 1504}));
  EXPECT_FALSE(connection->failed());
}

TEST(OutputLayoutSway, NoCompositorIsNoConnection) {
  char pattern[] = "/tmp/wayland-empty-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  setenv("XDG_RUNTIME_DIR", pattern, 1);
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_FALSE(wayland::Connection::open(backend::Deadline::startUp().share()));
  rmdir(pattern);
}

}  // namespace
