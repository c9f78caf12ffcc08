// The Linux product against a real headless mutter on a private bus, and
// against GNOME Shell where it is installed: what a client of ours,
// fullscreen on a monitor, receives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "testing/gnome_shell/launch.h"
#include "testing/mutter/launch.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/product_expect.h"
#include "testing/contract.h"
#include "testing/process.h"

namespace {

using mutter_testing::Desktop;
using mutter_testing::Mutter;
// The Wayland rig: its compositors, observer and product, and what every
// Wayland backend's tests expect.
using namespace wayland_testing;
using Lines = std::vector<std::string>;

std::vector<std::string> productEnvironment(const Mutter& mutter) {
  return {"DBUS_SESSION_BUS_ADDRESS=" + mutter.busAddress(), "DISPLAY"};
}

std::string nameOf(const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; }

class MutterSink : public ::testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    // Probed clear of GNOME Shell's top bar, which a window shows over
    // until it has the focus.
    product.emplace(PRODUCT_PATH, mutter.compositor(), observer, productEnvironment(mutter), 640, 360);
    // mutter makes the session's keyboard at its first key, before any
    // client has a keyboard to receive it: one key that nobody sees.
    product->write(kFence);
    observer.drain(500);
  }
  void TearDown() override {
    if (product) expectSilentEnd(*product);
  }

  Lines exchange(const std::string& lines) { return wayland_testing::exchange(*product, observer, lines); }

  Mutter mutter{{mutter_testing::Monitor{}}, GetParam()};
  Observer observer{mutter.compositor()};
  std::optional<Product> product;
};

INSTANTIATE_TEST_SUITE_P(Desktops, MutterSink, ::testing::ValuesIn(gnome_shell_testing::mutterDesktops()),
                         nameOf);

// Whether the product posts on mutter's emulated input there.
bool throughEis(const Desktop& desktop) {
  return mutter_testing::pathOn(desktop, BUILT_WITH_LIBEI) == "mutter (libei)";
}

// mutter 43 sends a motion to where the pointer already is, and ends each
// line's scroll with a frame of the source alone; mutter 48 does neither,
// as wlroots does not.
bool before48(const Desktop& desktop) { return mutter_testing::versionOf(desktop) < Version{48, 0}; }

// The tests that start their own desktop, on each of them.
class MutterSinkDelivery : public ::testing::TestWithParam<Desktop> {};
class MutterSinkLayout : public ::testing::TestWithParam<Desktop> {};
INSTANTIATE_TEST_SUITE_P(Desktops, MutterSinkDelivery,
                         ::testing::ValuesIn(gnome_shell_testing::mutterDesktops()), nameOf);
// GNOME Shell lays out its monitors in logical pixels, where mutter alone
// keeps device pixels: the layout's cases are mutter's, both ways.
INSTANTIATE_TEST_SUITE_P(Desktops, MutterSinkLayout, ::testing::ValuesIn(mutter_testing::mutterAlone()), nameOf);

// The contract's table (testing/contract.h) on one 1280x720 monitor:
// positions keep 1/256 pixel. Before 48 mutter reports a motion that
// stays put.
TEST_P(MutterSink, PointerPositions) {
  wayland_testing::expectPositions(*product, observer, {0, 0, 1280, 720}, before48(GetParam()));
}

// The contract's buttons (testing/contract.h).
TEST_P(MutterSink, ButtonsPressWhereTheLineSaysAndAloneWhereThePointerIs) {
  wayland_testing::expectButtons(*product, observer);
}

TEST_P(MutterSink, KeysReachTheirKeysAndModifiersGoWithThem) {
  struct Case {
    const char* stream;
    Lines expected;  // key, modifiers and button lines
  };
  const Case cases[] = {
      {"K 0 1\nK 0 0\nK 36 1\nK 36 0", {"key 30 1 a", "key 30 0 a", "key 28 1 Return", "key 28 0 Return"}},
      // Shift+a is "A".
      {"K 56 1\nK 0 1\nK 0 0\nK 56 0\nK 0 1\nK 0 0",
       {"key 42 1 Shift_L", "modifiers 1 0 0 0", "key 30 1 A", "key 30 0 A", "key 42 0 Shift_L",
        "modifiers 0 0 0 0", "key 30 1 a", "key 30 0 a"}},
      // Control held across a click.
      {"K 59 1\nD 0 10 10\nU 0 10 10\nK 59 0",
       {"key 29 1 Control_L", "modifiers 4 0 0 0", "button 272 1", "button 272 0", "key 29 0 Control_L",
        "modifiers 0 0 0 0"}},
      // Caps Lock locks until it is pressed again.
      {"K 57 1\nK 57 0\nK 0 1\nK 0 0\nK 57 1\nK 57 0\nK 0 1\nK 0 0",
       {"key 58 1 Caps_Lock", "modifiers 2 0 2 0", "key 58 0 Caps_Lock", "modifiers 0 0 2 0", "key 30 1 A",
        "key 30 0 A", "key 58 1 Caps_Lock", "modifiers 2 0 2 0", "key 58 0 Caps_Lock", "modifiers 0 0 0 0",
        "key 30 1 a", "key 30 0 a"}},
      // No key: 52 has no counterpart, 65535 and 128 are past the table.
      {"K 52 1\nK 52 0\nK 65535 1\nK 128 1", {}},
  };
  for (const Case& c : cases) {
    Lines seen = only(exchange(std::string(c.stream) + "\n"), {"key ", "modifiers", "button"});
    EXPECT_EQ(seen, c.expected) << c.stream << "\n" << joined(seen);
  }
}

TEST_P(MutterSink, WheelStepsAndPixels) {
  Lines expected;
  if (throughEis(GetParam())) {
    // Whole clicks of 10 pixels, each one scroll event of 120; what is
    // under a click is carried to the next line that turns the same way.
    Lines seen = only(exchange("W 10\nW -30\nW 5\nW 0\nW 5\nW -15\nW 2147483647\n"), {"axis"});
    auto clicks = [&](int n) {
      for (int i = 0; i < std::abs(n); ++i)
        expected.insert(expected.end(), {"axis_source 0", n > 0 ? "axis_value120 0 -120" : "axis_value120 0 120",
                                         n > 0 ? "axis 0 -10" : "axis 0 10"});
    };
    clicks(1);
    clicks(-3);
    clicks(1);   // 5 and 5
    clicks(-1);  // a turn drops the 5 before
    // Bounded to 50,000 clicks a line, as on the other backends.
    clicks(50000);
    ASSERT_EQ(seen.size(), expected.size());
    EXPECT_EQ(seen, expected);
    return;
  }
  // Positive deltas scroll up, negative on Wayland's axis; 10 pixels are one
  // click of 120, a part of one is a part of 120, nothing is carried. mutter
  // 43 ends each line's scroll with a frame of the source alone.
  Lines seen = only(exchange("W 10\nW -30\nW 5\nW 0\nW 2147483647\n"), {"axis"});
  auto scroll = [&](const char* value120, const char* axis) {
    expected.insert(expected.end(), {"axis_source 0", value120, axis});
    if (before48(GetParam())) expected.push_back("axis_source 0");
  };
  scroll("axis_value120 0 -120", "axis 0 -10");
  scroll("axis_value120 0 360", "axis 0 30");
  scroll("axis_value120 0 -60", "axis 0 -5");
  // Bounded to 500000 pixels a line, as on the other backends.
  scroll("axis_value120 0 -6000000", "axis 0 -500000");
  EXPECT_EQ(seen, expected) << joined(seen);
}

// The contract's wheel (testing/contract.h): on the emulated input whole
// clicks of 10 pixels, each one scroll event of 120, with the carry; on the
// bus the pixels, which mutter passes on through its own fixed point,
// within 1/32 pixel, and their 120ths a click from that, cut to a whole one
// (so within one). The frames that end a scroll on the bus are the case
// above's.
TEST_P(MutterSink, TheContractsWheel) {
  const contract_testing::Wheel wheel = contract_testing::wheel();
  if (throughEis(GetParam())) {
    Lines seen = only(exchange(wheel.stream), {"axis"});
    Lines expected;
    for (const contract_testing::Turn& turn : wheel.turns)
      for (int64_t i = 0; i < std::abs(turn.clicks); ++i)
        expected.insert(expected.end(), {"axis_source 0", turn.clicks > 0 ? "axis_value120 0 -120" : "axis_value120 0 120",
                                         turn.clicks > 0 ? "axis 0 -10" : "axis 0 10"});
    ASSERT_EQ(seen.size(), expected.size());
    EXPECT_TRUE(seen == expected);
    return;
  }
  Lines seen = only(exchange(wheel.stream), {"axis_value120", "axis 0"});
  ASSERT_EQ(seen.size(), 2 * wheel.turns.size()) << joined(seen);
  for (std::size_t i = 0; i < wheel.turns.size(); ++i) {
    const contract_testing::Turn& turn = wheel.turns[i];
    ASSERT_TRUE(seen[2 * i].starts_with("axis_value120 0 ")) << seen[2 * i];
    EXPECT_NEAR(std::stod(seen[2 * i].substr(16)), static_cast<double>(-turn.pixels * 12), 1) << seen[2 * i];
    ASSERT_TRUE(seen[2 * i + 1].starts_with("axis 0 ")) << seen[2 * i + 1];
    EXPECT_NEAR(std::stod(seen[2 * i + 1].substr(7)), static_cast<double>(-turn.pixels), 1.0 / 32) << seen[2 * i + 1];
  }
}

// A host waits for a line's event before it sends the next line, with the
// product's input still open.
TEST_P(MutterSink, EachLineArrivesBeforeTheNextIsRead) {
  for (int i = 1; i <= 5; ++i) {
    std::string motion = "motion " + std::to_string(10 * i) + " 7";
    product->write("M " + std::to_string(10 * i) + " 7\n");
    EXPECT_FALSE(observer.until(motion, 5000).empty()) << i;
  }
  product->write("D 0 50 7\n");
  EXPECT_FALSE(observer.until("button 272 1", 5000).empty());
  product->write("U 0 50 7\n");
  EXPECT_FALSE(observer.until("button 272 0", 5000).empty());
  product->write("K 0 1\n");
  EXPECT_FALSE(observer.until("key 30 1", 5000).empty());
  product->write("K 0 0\n");
  EXPECT_FALSE(observer.until("key 30 0", 5000).empty());
}

// mutter takes a window that more than 400 events reach before it answers
// mutter's ping for hung: the pointer leaves it for good, and nothing more
// arrives there. A host's burst of moves across the window must not get
// there: the last one arrives. (GNOME Shell's own chrome may pass over the
// window meanwhile, and the pointer leave and enter again.) The moves stay
// below where GNOME Shell shows its notices.
TEST_P(MutterSink, ABurstOfMovesKeepsTheWindow) {
  std::string burst;
  for (int i = 0; i < 3000; ++i)
    burst += "M " + std::to_string(100 + i % 1000) + " " + std::to_string(400 + i / 1000) + "\n";
  Lines seen = only(exchange(burst), {"motion", "enter", "leave"});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "motion 1099 402") << "the last moves never arrived";
}

// What the product sends after mutter or the bus went away goes nowhere,
// and the product still reads its input to the end in silence.
std::string aLongStream() {
  std::string rest;
  for (int i = 0; i < 2000; ++i) rest += "M 1 2\nD 0 3 4\nU 0 3 4\nK 0 1\nK 0 0\nW 100\nM nan 1\n";
  return rest + "W 2147483647\n";
}

TEST_P(MutterSink, MutterKilledMidStream) {
  exchange("M 10 10\n");
  mutter.killMutter();
  product->write(aLongStream());
}

TEST_P(MutterSink, TheBusKilledMidStream) {
  exchange("M 10 10\n");
  mutter.killBus();
  product->write(aLongStream());
}

// mutter drops what it has not delivered of a session that ends, so the
// product must not end before its last event was delivered. The moves stay
// on a monitor without a window, clear of GNOME Shell's top bar and hot
// corner; the last one enters the observer's window on the other, probed
// clear of the bar too.
TEST_P(MutterSinkDelivery, TheEndOfALongStreamArrives) {
  Mutter mutter({{1280, 720}, {1280, 720}}, GetParam());
  Observer observer(mutter.compositor(), 1);
  Product product(PRODUCT_PATH, mutter.compositor(), observer, productEnvironment(mutter), 1900, 600);
  std::string stream;
  for (int i = 0; i < 100000; ++i) stream += "M " + std::to_string(100 + i % 1000) + " 300\n";
  stream += "M 1500 100";
  product.write(stream);
  auto outcome = product.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
  Lines seen = observer.until("enter ", 30000);
  ASSERT_FALSE(seen.empty()) << "the last move never arrived";
  EXPECT_EQ(only(seen, {"motion", "enter"}), (Lines{"enter 220 100"})) << joined(seen);
}

// A monitor that goes away ends its screen cast stream, and mutter offers
// the emulated input's pointer again without its region: the product goes
// on posting to the monitor left, and reads on in silence.
TEST_P(MutterSinkDelivery, AMonitorTurnedOffMidStream) {
  Mutter mutter({{1280, 720}, {1280, 720}}, GetParam());
  Observer observer(mutter.compositor(), 0);
  Product product(PRODUCT_PATH, mutter.compositor(), observer, productEnvironment(mutter), 640, 360);
  product.write(std::string(kFence));
  observer.drain(500);
  product.write("M 100 100\n");
  ASSERT_FALSE(observer.until("motion 100 100", 5000).empty());
  ASSERT_TRUE(mutter.setScales({1, 0}));
  // What goes while mutter replaces the pointer is lost there.
  bool arrived = false;
  for (int i = 0; i < 20 && !arrived; ++i) {
    std::string at = std::to_string(200 + i);
    product.write("M " + at + " 200\n");
    arrived = !observer.until("motion " + at + " 200", 500).empty();
  }
  EXPECT_TRUE(arrived) << "nothing reached the monitor left";
  product.write(aLongStream());
  expectSilentEnd(product);
}

TEST_P(MutterSinkLayout, TwoMonitorsAndTheEmptyCornerOfTheBox) {
  // The larger first: 1280x720 at 0,0 and 800x600 at 1280,0. The box is
  // 2080x720; below the second is a corner no monitor covers.
  Mutter mutter({{1280, 720}, {800, 600}}, GetParam());
  Observer first(mutter.compositor(), 0);
  Observer second(mutter.compositor(), 1);
  ASSERT_EQ(second.width(), 800);
  Product product(PRODUCT_PATH, mutter.compositor(), first, productEnvironment(mutter));
  // The keyboard goes to the window that was clicked last.
  product.write("D 0 5 5\nU 0 5 5\n" + std::string(kFence));
  first.drain(500);
  expectTwoMonitors(product, first, second);
  expectSilentEnd(product);
}

TEST_P(MutterSinkLayout, AScale2MonitorBesideAScale1One) {
  // 2560x1440 at scale 2, so 1280x720 in its windows' pixels, and 1280x720
  // at scale 1. mutter lays them out in device pixels: the second starts
  // at 2560.
  Mutter mutter({{2560, 1440}, {1280, 720}}, GetParam());
  ASSERT_TRUE(mutter.setScales({2, 1}));
  Observer first(mutter.compositor(), 0);
  Observer second(mutter.compositor(), 1);
  ASSERT_EQ(first.width(), 1280);
  Product product(PRODUCT_PATH, mutter.compositor(), first, productEnvironment(mutter));
  product.write("D 0 5 5\nU 0 5 5\n" + std::string(kFence));
  first.drain(500);
  struct Case {
    const char* stream;
    Lines first, second;
  };
  const Case cases[] = {
      {"M 640.5 360.25", {"motion 640.5 360.25"}, {}},
      {"M 1279.5 719.5", {"motion 1279.5 719.5"}, {}},
      {"M 2560.25 10", {"leave"}, {"enter 0.25 10", "motion 0.25 10"}},
      // Between the two: the nearer, the first.
      {"M 1500 10", {"enter 1279 10", "motion 1279 10"}, {"leave"}},
  };
  for (const Case& c : cases) {
    Seen seen = onBoth(product, first, second, c.stream, "first");
    EXPECT_EQ(seen.first, c.first) << c.stream << "\n" << joined(seen.first);
    EXPECT_EQ(seen.second, c.second) << c.stream << "\n" << joined(seen.second);
  }
  expectSilentEnd(product);
}

}  // namespace
