// Compositors that drive the guest's display (testing/vm/launch.h) and read
// their devices with libinput, each in turn in one guest: the product, run
// as a host would run it, chooses its way by itself (uinput where the
// compositor offers no input protocol, the virtual pointer and keyboard
// where it offers them), and the observer, fullscreen, sees the contract's
// tables (testing/contract.h) land where they should.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "testing/contract.h"
#include "testing/process.h"
#include "testing/vm/launch.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/product_expect.h"

namespace {

using namespace wayland_testing;
using Lines = std::vector<std::string>;

// The way the product takes on a compositor.
enum class Way { uinput, wlroots };

// How a window there sees the wheel's turns (the contract's column): as
// whole clicks, or as the pixels in 120ths of a click.
enum class Wheel { clicks, pixels };

// One line of the table: a compositor, the way it takes and how its
// windows see the wheel. Which lines ctest runs, by the Debian release or
// the version a compositor prints, is uinput/CMakeLists.txt's choice.
struct Desktop {
  const char* name;
  Launch (*launch)();
  Way way;
  Wheel wheel;
};

// For gtest's messages.
void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

const Desktop kDesktops[] = {
    {"weston", vm_testing::weston, Way::uinput, Wheel::clicks},
    {"mir", vm_testing::mir, Way::uinput, Wheel::pixels},
    {"wayfire", vm_testing::wayfire, Way::wlroots, Wheel::pixels},
};

// virtio-gpu's display, the one output.
constexpr geometry::Box kBox{0, 0, 1280, 800};

class InTheGuest : public ::testing::TestWithParam<Desktop> {
 protected:
  static void SetUpTestSuite() { why_ = vm_testing::readyDisplay(); }
  // Why the guest has no display for them; empty when it has one.
  static std::string why_;
};
std::string InTheGuest::why_;

// The sums of the values of consecutive lines with the same sign: a turn
// of the wheel one way, then the other.
std::vector<int64_t> runs(const std::vector<int64_t>& values) {
  std::vector<int64_t> sums;
  for (int64_t v : values) {
    if (v == 0) continue;
    if (!sums.empty() && (sums.back() < 0) == (v < 0)) sums.back() += v;
    else sums.push_back(v);
  }
  return sums;
}

// The number ending each line that starts with `prefix` ("axis_value120 0 -120").
std::vector<int64_t> numbers(const Lines& lines, const std::string& prefix) {
  std::vector<int64_t> values;
  for (const std::string& line : only(lines, {prefix})) values.push_back(std::stoll(line.substr(line.rfind(' ') + 1)));
  return values;
}

// The contract's wheel (testing/contract.h), where Wayland's positive axis
// scrolls down. Through the virtual pointer, each line's pixels with its
// clicks as steps, as on sway. Through uinput the compositor's libinput
// reads the device: where the window sees clicks, each line's clicks; where
// it sees 120ths, libinput holds back the start of a turn back until it
// passes half a click and then hands on what it held, so the turns one
// way, summed, are the pixels' (a last line the same way ends the table's
// last turn, which is smaller than that).
void expectWheel(const Desktop& desktop, Product& product, Observer& observer) {
  contract_testing::Wheel wheel = contract_testing::wheel();
  wheel.stream += "W -10\n";
  wheel.turns.push_back({-10, -1});
  Lines seen = exchange(product, observer, wheel.stream);
  std::vector<int64_t> pixels, clicks;
  for (const contract_testing::Turn& turn : wheel.turns) {
    pixels.push_back(-turn.pixels);
    if (turn.clicks) clicks.push_back(-turn.clicks);
  }
  if (desktop.way == Way::wlroots) {
    Lines expected;
    for (const contract_testing::Turn& turn : wheel.turns) {
      expected.push_back("axis_source 0");
      if (turn.clicks) expected.push_back("axis_value120 0 " + std::to_string(-turn.clicks * 120));
      expected.push_back("axis 0 " + std::to_string(-turn.pixels));
    }
    EXPECT_EQ(only(seen, {"axis"}), expected) << joined(seen);
  } else if (desktop.wheel == Wheel::clicks) {
    EXPECT_EQ(numbers(seen, "axis_discrete 0 "), clicks) << joined(seen);
  } else {
    std::vector<int64_t> hiRes;
    for (int64_t p : pixels) hiRes.push_back(p * 12);
    EXPECT_EQ(runs(numbers(seen, "axis_value120 0 ")), runs(hiRes)) << joined(seen);
  }
}

// The check says which way the product takes, and the product, run as a
// host runs it, posts there: positions, buttons, keys ("hello", Return and
// Shift+a) and the wheel reach the window, and the product ends in silence.
TEST_P(InTheGuest, TheContractLandsInTheWindow) {
  ASSERT_EQ(why_, "") << "the guest has no display for the compositors";
  const Desktop& desktop = GetParam();
  Compositor compositor(desktop.launch());
  Observer observer(compositor);
  EXPECT_EQ(observer.width(), kBox.width);
  EXPECT_EQ(observer.height(), kBox.height);

  std::vector<std::string> env = compositor.clientEnvironment();
  env.push_back("DISPLAY");
  auto check = process_testing::run(CHECK_PATH, "", env);
  EXPECT_EQ(check.status, 0) << check.err;
  const std::string socket = compositor.directory() + "/" + compositor.socket();
  if (desktop.way == Way::uinput) {
    EXPECT_TRUE(check.out.starts_with("uinput /dev/uinput, device \"input-injector\"")) << check.out;
    EXPECT_NE(check.out.find("layout 1280x800 at 0,0 from wayland compositor " + socket), std::string::npos)
        << check.out;
  } else {
    EXPECT_TRUE(check.out.starts_with("wayland compositor " + socket + ", zwlr_virtual_pointer_manager_v1"))
        << check.out;
  }

  Product product(PRODUCT_PATH, compositor, observer, {"DISPLAY"});
  probeKeyboard(product, observer);
  {
    SCOPED_TRACE("positions");
    expectPositions(product, observer, kBox, false);
  }
  {
    SCOPED_TRACE("buttons");
    expectButtons(product, observer);
  }
  // Clicks close together, as a host sends a double click, and a move right
  // after a release: libinput's debouncing of buttons (uinput.cc) neither
  // drops nor delays any of them.
  exchange(product, observer, "M 100 200\n");
  Lines clicks = only(exchange(product, observer,
                               "D 0 50 50\nU 0 50 50\nD 0 50 50\nU 0 50 50\nM 60 60\n"
                               "D 2 60 60\nU 2 60 60\nD 2 60 60\nU 2 60 60\nM 70 70\n"),
                      {"motion", "button"});
  EXPECT_EQ(clicks, (Lines{"motion 50 50", "button 272 1", "button 272 0", "button 272 1", "button 272 0",
                           "motion 60 60", "button 273 1", "button 273 0", "button 273 1", "button 273 0",
                           "motion 70 70"}))
      << joined(clicks);
  Lines keys = only(exchange(product, observer,
                             "K 4 1\nK 4 0\nK 14 1\nK 14 0\nK 37 1\nK 37 0\nK 37 1\nK 37 0\nK 31 1\nK 31 0\n"
                             "K 36 1\nK 36 0\nK 56 1\nK 0 1\nK 0 0\nK 56 0\n"),
                    {"key "});
  EXPECT_EQ(keys, (Lines{"key 35 1 h", "key 35 0 h", "key 18 1 e", "key 18 0 e", "key 38 1 l", "key 38 0 l",
                         "key 38 1 l", "key 38 0 l", "key 24 1 o", "key 24 0 o", "key 28 1 Return",
                         "key 28 0 Return", "key 42 1 Shift_L", "key 30 1 A", "key 30 0 A", "key 42 0 Shift_L"}))
      << joined(keys);
  {
    SCOPED_TRACE("wheel");
    expectWheel(desktop, product, observer);
  }
  expectSilentEnd(product);
}

INSTANTIATE_TEST_SUITE_P(Compositors, InTheGuest, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

}  // namespace
