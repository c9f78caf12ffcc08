// The contract's table (testing/contract.h) on every compositor the wlroots
// backend posts to here: sway, labwc, phoc and Mir with its virtual input
// extensions, each private and headless. What a client of ours, fullscreen
// on the output, receives.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/contract.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/product_expect.h"

namespace {

using namespace wayland_testing;
using Lines = std::vector<std::string>;

// One line of the table: a compositor and what differs on it by design.
struct Desktop {
  std::string name;
  std::function<Launch()> launch;
  // Its layout: one headless output.
  geometry::Box box;
  // Whether it gives a window the seat's version 8, which tells wheel steps
  // in 120ths (axis_value120) rather than whole ones (axis_discrete).
  std::function<bool()> value120;
  // How long a window's pointer events may come after the keys that
  // followed them (exchange()).
  int settleMs = 0;
};

// Every compositor that is here, and every one that should be: labwc comes
// with Debian 13, phoc and Mir with 12 and 13. One that should be and is
// missing fails, naming tools/install-test-deps.
std::vector<Desktop> desktops() {
  std::vector<Desktop> all = {
      {"Sway", [] { return sway(); }, {0, 0, 1280, 1024}, [] { return swayVersion() >= Version{1, 10}; }}};
  if (expected("labwc", 13))
    all.push_back({"Labwc", [] { return labwc(); }, {0, 0, 1280, 720}, [] { return true; }});
  if (expected("phoc", 12))
    // phoc 0.24 (wlroots 0.15) gives a window the seat's version 7, 0.46
    // version 8.
    all.push_back({"Phoc", [] { return phoc(); }, {0, 0, 1280, 720}, [] { return phocVersion() > Version{0, 24}; }});
  if (expected("miral-shell", 12))
    all.push_back({"MirWithVirtualInput", [] { return mir(true); }, {0, 0, 1280, 1024}, [] { return true; }, 200});
  return all;
}

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

std::string nameOf(const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; }

class WlrootsDesktop : public ::testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    product.emplace(PRODUCT_PATH, compositor, observer, std::vector<std::string>{"DISPLAY"});
    // The window takes the keyboard when it is clicked, as a user would
    // give it: a compositor that had no seat when it was mapped (phoc 0.24)
    // focused nothing.
    product->write("D 0 5 5\nU 0 5 5\n");
    probeKeyboard(*product, observer);
  }
  void TearDown() override {
    if (product) expectSilentEnd(*product);
  }

  Lines exchange(const std::string& lines) {
    return wayland_testing::exchange(*product, observer, lines, GetParam().settleMs);
  }

  Compositor compositor{GetParam().launch()};
  Observer observer{compositor};
  std::optional<Product> product;
};

INSTANTIATE_TEST_SUITE_P(Compositors, WlrootsDesktop, ::testing::ValuesIn(desktops()), nameOf);

// The contract's positions, on the one output: they keep 1/256 pixel, and
// off the layout they are clamped.
TEST_P(WlrootsDesktop, PointerPositions) {
  ASSERT_EQ(observer.width(), GetParam().box.width);
  ASSERT_EQ(observer.height(), GetParam().box.height);
  expectPositions(*product, observer, GetParam().box, false, GetParam().settleMs);
}

// The contract's buttons.
TEST_P(WlrootsDesktop, ButtonsPressWhereTheLineSays) { expectButtons(*product, observer, GetParam().settleMs); }

// The contract's wheel: positive deltas scroll up, which is negative on
// Wayland's axis; each line's pixels, with its clicks as steps beside them
// where it turns any. Each turn is one frame, with its source (the wheel,
// 0), which Mir tells last in the frame and wlroots first: the events of a
// frame belong together in any order.
TEST_P(WlrootsDesktop, WheelInPixelsAndInStepsWithTheCarry) {
  const bool value120 = GetParam().value120();
  const contract_testing::Wheel wheel = contract_testing::wheel();
  Lines expected;
  for (const contract_testing::Turn& turn : wheel.turns) {
    if (turn.clicks)
      expected.push_back(value120 ? "axis_value120 0 " + std::to_string(-turn.clicks * 120)
                                  : "axis_discrete 0 " + std::to_string(-turn.clicks));
    expected.push_back("axis 0 " + std::to_string(-turn.pixels));
  }
  Lines seen = exchange(wheel.stream);
  EXPECT_EQ(only(seen, {"axis_discrete", "axis_value120", "axis "}), expected) << joined(seen);
  EXPECT_EQ(only(seen, {"axis_source"}), Lines(wheel.turns.size(), "axis_source 0")) << joined(seen);
}

// "hello" and Return, and Shift with a key.
TEST_P(WlrootsDesktop, KeysReachTheirKeys) {
  Lines seen = only(exchange("K 4 1\nK 4 0\nK 14 1\nK 14 0\nK 37 1\nK 37 0\nK 37 1\nK 37 0\nK 31 1\nK 31 0\n"
                             "K 36 1\nK 36 0\nK 56 1\nK 0 1\nK 0 0\nK 56 0\n"),
                    {"key ", "modifiers"});
  const Lines expected = {"key 35 1 h", "key 35 0 h", "key 18 1 e", "key 18 0 e", "key 38 1 l",
                          "key 38 0 l", "key 38 1 l", "key 38 0 l", "key 24 1 o", "key 24 0 o",
                          "key 28 1 Return", "key 28 0 Return", "key 42 1 Shift_L", "modifiers 1 0 0 0",
                          "key 30 1 A", "key 30 0 A", "key 42 0 Shift_L", "modifiers 0 0 0 0"};
  EXPECT_EQ(seen, expected) << joined(seen);
}

}  // namespace
