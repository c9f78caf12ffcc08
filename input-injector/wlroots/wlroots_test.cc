// The Linux product against a real wlroots compositor (a private headless
// sway): what a client of ours, fullscreen on an output, receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "testing/wayland/fake_compositor.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/product_expect.h"
#include "testing/process.h"

namespace {

// The Wayland rig: its compositors, observer and product, and what every
// Wayland backend's tests expect.
using namespace wayland_testing;
using Lines = std::vector<std::string>;

class WlrootsSink : public ::testing::Test {
 protected:
  void SetUp() override {
    product.emplace(PRODUCT_PATH, sway, observer, std::vector<std::string>{"DISPLAY"});
    keyboardStart = wayland_testing::probeKeyboard(*product, observer);
  }
  void TearDown() override {
    if (product) expectSilentEnd(*product);
  }

  // Writes the lines, then the fence; returns what the observer printed
  // before the fence.
  Lines exchange(const std::string& lines) { return wayland_testing::exchange(*product, observer, lines); }

  Compositor sway{wayland_testing::sway()};
  Observer observer{sway};
  std::optional<Product> product;
  // What the observer saw while the product's keyboard appeared.
  Lines keyboardStart;
};

// The contract's table runs on sway among the other compositors
// (desktops_test.cc).

// The requests the product makes of its devices, as the Wayland library
// logs them when WAYLAND_DEBUG asks it to: "button", "frame", ... The
// compositor drops a motion to where the pointer already is, so a window
// could not tell.
Lines deviceRequests(const Compositor& compositor, const std::string& stream) {
  std::vector<std::string> env = compositor.clientEnvironment();
  env.push_back("WAYLAND_DEBUG=client");
  auto outcome = process_testing::run(PRODUCT_PATH, stream, env);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  Lines requests;
  std::size_t at = 0;
  while ((at = outcome.err.find("-> zw", at)) != std::string::npos) {
    std::size_t end = outcome.err.find('\n', at);
    std::string line = outcome.err.substr(at, end - at);
    at = end;
    // "interface@id" before libwayland 1.23, "interface#id" since.
    std::size_t id = line.find_first_of("@#");
    std::string object = line.substr(0, id);
    if (object != "-> zwlr_virtual_pointer_v1" && object != "-> zwp_virtual_keyboard_v1") continue;
    std::size_t dot = line.find('.'), open = line.find('(');
    requests.push_back(line.substr(dot + 1, open - dot - 1));
  }
  return requests;
}

TEST_F(WlrootsSink, APressWhereThePointerIsPostsNoMotion) {
  Lines requests = deviceRequests(sway,
                                  "M 10 10\nD 0 10 10\nU 0 10 10\n"  // no motion before either
                                  "D 0 20.5 20\nU 0 20.5 20\n"       // one, then none
                                  "D 2 nan 20\nU 2 20.5 nan\n"       // NaN: where the pointer is
                                  "M 30 30\nD 1 30.001 30\nU 1 30 30\n");  // the same 1/256 pixel
  const Lines expected = {
      "motion_absolute", "frame", "button", "frame", "button", "frame",
      "motion_absolute", "frame", "button", "frame", "button", "frame",
      "button", "frame", "button", "frame",
      "motion_absolute", "frame", "button", "frame", "button", "frame",
      "destroy",  // the pointer, as the process ends; no keys, no keyboard
  };
  EXPECT_EQ(requests, expected) << joined(requests);
}

TEST_F(WlrootsSink, DevicesPostOnlyWhatTheStreamNeeds) {
  struct Case {
    const char* stream;
    Lines expected;
  };
  const Case cases[] = {
      {"M 1 1\nW 10\n", {"motion_absolute", "frame", "axis_source", "axis_discrete", "frame", "destroy"}},
      {"M 1 1\nK 0 1\nK 0 0\nK 1 1\n",
       {"motion_absolute", "frame", "keymap", "key", "key", "key", "destroy", "destroy"}},
      // A keycode with no key makes no keyboard, nor does a release.
      {"K 52 1\nK 52 0\n", {"destroy"}},
      {"K 0 0\nK 56 0\n", {"destroy"}},
      // Only held buttons are released (release-all.txt's lines): the
      // compositor would hand the others on to the window.
      {"U 0 nan nan\nU 1 nan nan\nU 2 nan nan\n", {"destroy"}},
      {"D 0 5 5\nU 0 5 5\nU 0 5 5\nU 2 6 6\n",
       {"motion_absolute", "frame", "button", "frame", "button", "frame", "motion_absolute", "frame", "destroy"}},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceRequests(sway, c.stream), c.expected) << c.stream;
}

TEST_F(WlrootsSink, KeysReachTheirKeysAndModifiersGoWithThem) {
  // The first key brought the keymap, and it compiles.
  Lines keymaps = only(keyboardStart, {"keymap"});
  ASSERT_FALSE(keymaps.empty()) << joined(keyboardStart);
  EXPECT_TRUE(keymaps.back().starts_with("keymap 1 ") && keymaps.back().ends_with(" ok")) << keymaps.back();

  struct Case {
    const char* stream;
    Lines expected;  // key and modifiers lines: evdev code, state, keysym
  };
  const Case cases[] = {
      {"K 0 1\nK 0 0", {"key 30 1 a", "key 30 0 a"}},
      {"K 36 1\nK 36 0\nK 123 1\nK 123 0\nK 55 1\nK 55 0",
       {"key 28 1 Return", "key 28 0 Return", "key 105 1 Left", "key 105 0 Left",  //
        "key 125 1 Super_L", "modifiers 64 0 0 0", "key 125 0 Super_L", "modifiers 0 0 0 0"}},
      // Shift and Control go with the keys: Shift+a is "A".
      {"K 56 1\nK 0 1\nK 0 0\nK 56 0\nK 0 1\nK 0 0",
       {"key 42 1 Shift_L", "modifiers 1 0 0 0", "key 30 1 A", "key 30 0 A", "key 42 0 Shift_L",
        "modifiers 0 0 0 0", "key 30 1 a", "key 30 0 a"}},
      {"K 59 1\nK 60 1\nK 60 0\nK 59 0",
       {"key 29 1 Control_L", "modifiers 4 0 0 0", "key 54 1 Shift_R", "modifiers 5 0 0 0",
        "key 54 0 Shift_R", "modifiers 4 0 0 0", "key 29 0 Control_L", "modifiers 0 0 0 0"}},
      // Caps Lock locks, as on X, until it is pressed again.
      {"K 57 1\nK 57 0\nK 0 1\nK 0 0\nK 57 1\nK 57 0\nK 0 1\nK 0 0",
       {"key 58 1 Caps_Lock", "modifiers 2 0 2 0", "key 58 0 Caps_Lock", "modifiers 0 0 2 0",
        "key 30 1 A", "key 30 0 A", "key 58 1 Caps_Lock", "modifiers 2 0 2 0", "key 58 0 Caps_Lock",
        "modifiers 0 0 0 0", "key 30 1 a", "key 30 0 a"}},
      // No key: 52 has no counterpart, 65535 and 128 are past the table.
      {"K 52 1\nK 52 0\nK 65535 1\nK 128 1", {}},
      // Releases of keys this process did not press reach no window.
      {"K 1 0\nK 56 0", {}},
  };
  for (const Case& c : cases) {
    Lines seen = only(exchange(std::string(c.stream) + "\n"), {"key ", "modifiers"});
    EXPECT_EQ(seen, c.expected) << c.stream << "\n" << joined(seen);
  }
}

// The line a window sees for this many wheel steps: sway before 1.10 gives
// a window the seat's version 7 at most, which tells steps with
// axis_discrete; sway 1.10 gives the version 8 the observer asks for, which
// tells them in 120ths with axis_value120.
std::string wheelSteps(int steps) {
  if (wayland_testing::swayVersion() < wayland_testing::Version{1, 10})
    return "axis_discrete 0 " + std::to_string(steps);
  return "axis_value120 0 " + std::to_string(steps * 120);
}

// A host waits for a line's event before it sends the next line, with the
// product's input still open.
TEST_F(WlrootsSink, EachLineArrivesBeforeTheNextIsRead) {
  for (int i = 1; i <= 5; ++i) {
    std::string motion = "motion " + std::to_string(10 * i) + " 7";
    product->write("M " + std::to_string(10 * i) + " 7\n");
    Lines seen = observer.until(motion, 5000);
    EXPECT_FALSE(seen.empty()) << i;
  }
}

TEST_F(WlrootsSink, TheCompositorKilledMidStream) {
  exchange("M 10 10\n");
  sway.kill();
  std::string rest;
  for (int i = 0; i < 2000; ++i) rest += "M 1 2\nD 0 3 4\nU 0 3 4\nK 0 1\nK 0 0\nW 100\nM nan 1\n";
  rest += "W 2147483647\n";
  product->write(rest);
  // TearDown: exit 0 in silence.
}

// A start-up on a compositor loads no X library: libxcb and libXau are
// opened only where X is tried, which a compositor that connects leaves
// untried, though DISPLAY names a display. Read from the running product's
// mappings once its first move has arrived.
TEST(WlrootsStartUp, LoadsNoXLibrary) {
  Compositor sway(wayland_testing::sway());
  Observer observer(sway);
  process_testing::Child product(PRODUCT_PATH, process_testing::plus(sway.clientEnvironment(), {"DISPLAY=:4095"}));
  ASSERT_TRUE(product.write("M 17 19\n"));
  ASSERT_FALSE(observer.until("motion 17 19").empty());
  std::ifstream maps("/proc/" + std::to_string(product.pid()) + "/maps");
  std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  for (const char* library : {"libxcb", "libXau", "libXdmcp"})
    EXPECT_EQ(mapped.find(library), std::string::npos) << library << " is loaded:\n" << mapped;
  EXPECT_NE(mapped.find("libwayland-client"), std::string::npos) << mapped;
  auto outcome = product.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

// The compositor may drop what it has not read from a client that has gone,
// so the product must not end before it has handled the last request. The
// stream's moves stay on an output without a window, where they make no
// events that a window would have to keep up with; the last one enters the
// observer's window on the other output.
TEST(WlrootsSinkDelivery, TheEndOfALongStreamArrives) {
  Compositor sway(wayland_testing::sway({{1280, 1024, 0, 0, 1}, {1280, 1024, 1280, 0, 1}}));
  Observer observer(sway, 1);
  Product product(PRODUCT_PATH, sway, observer, {"DISPLAY"}, 1281, 1);
  std::string stream;
  for (int i = 0; i < 100000; ++i) stream += "M " + std::to_string(i % 1000) + " 5\n";
  stream += "M 1500 100";
  product.write(stream);
  auto outcome = product.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
  Lines seen = observer.until("enter ", 30000);
  ASSERT_FALSE(seen.empty()) << "the last move never arrived";
  EXPECT_EQ(seen.back(), "enter 220 100");
  EXPECT_EQ(only(seen, {"motion", "enter"}), (Lines{"enter 220 100"})) << joined(seen);
}

TEST(WlrootsSinkLayout, TwoOutputsOneScaledAndOffset) {
  // The second output is 1600x1200 at scale 2, so 800x600 logical pixels,
  // right of the first and 200 lower: the layout's box is 2080x1024.
  Compositor sway(wayland_testing::sway({{1280, 1024, 0, 0, 1}, {1600, 1200, 1280, 200, 2}}));
  Observer first(sway, 0);
  Observer second(sway, 1);
  ASSERT_EQ(second.width(), 800);
  Product product(PRODUCT_PATH, sway, first, {"DISPLAY"});
  // The first window takes the keyboard when it is clicked: sway 1.10
  // starts with the focus on the output it configured last.
  product.write("D 0 5 5\nU 0 5 5\n");
  wayland_testing::probeKeyboard(product, first);
  second.drain(200);
  const bool sway110 = wayland_testing::swayVersion() >= wayland_testing::Version{1, 10};
  struct Case {
    const char* stream;
    Lines first, second;  // what each window sees of the pointer
  };
  const Case cases[] = {
      {"M 1500 300", {"leave"}, {"enter 220 100"}},
      {"M 2079.5 623.9", {}, {"motion 799.5 423.8984375"}},
      // Off the layout: clamped to the box, then by the compositor onto the
      // nearest output: sway 1.7 to its last whole pixel, sway 1.10 to its
      // last 1/256 pixel.
      {"M 5000 5000", {}, {sway110 ? "motion 799 599.99609375" : "motion 799 599"}},
      {"M 1500 100", {}, {"motion 220 0"}},
      {"M -5 -5", {"enter 0 0"}, {"leave"}},
      {"M 1279.25 1000", {"motion 1279.25 1000"}, {}},
  };
  for (const Case& c : cases) {
    product.write(std::string(c.stream) + "\n" + kFence);
    // The first window has the keyboard, which it took at the click.
    Lines onFirst = first.until("key 59 0");
    Lines onSecond = second.drain(200);
    EXPECT_EQ(only(onFirst, {"enter", "leave", "motion"}), c.first) << c.stream << "\n" << joined(onFirst);
    EXPECT_EQ(only(onSecond, {"enter", "leave", "motion"}), c.second) << c.stream << "\n" << joined(onSecond);
  }
  expectSilentEnd(product);
}

// ---- the first events of a fresh product -------------------------------------

// The seat's capabilities (WL_SEAT_CAPABILITY_*) as sway tells them; -1
// when it does not.
int seatCapabilities(const Compositor& sway) {
  std::string seats = wayland_testing::swayQuery(sway, "get_seats");
  std::smatch found;
  if (!std::regex_search(seats, found, std::regex(R"("capabilities":\s*(\d+))"))) return -1;
  return std::stoi(found[1]);
}

// How many keyboards the compositor has, ours and others'.
long keyboards(const Compositor& sway) {
  std::string inputs = wayland_testing::swayQuery(sway, "get_inputs");
  std::regex keyboard(R"("type":\s*"keyboard")");
  return std::distance(std::sregex_iterator(inputs.begin(), inputs.end(), keyboard), std::sregex_iterator());
}

// Waits until the devices of the products that ended have gone.
bool bareSeat(const Compositor& sway) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seatCapabilities(sway) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct FirstEvents {
  const char* stream;
  Lines expected;  // key, modifiers, button and axis lines, from the first event on
};

// Each is the whole input of a fresh product, written at once: the window
// must see all of it.
std::vector<FirstEvents> firstEventCases() {
  return {
    {"K 36 1\nK 36 0\n", {"key 28 1 Return", "key 28 0 Return"}},
    // Control held across a click: the key before it, and with it.
    {"K 59 1\nD 0 10 10\nU 0 10 10\nK 59 0\n",
     {"key 29 1 Control_L", "modifiers 4 0 0 0", "button 272 1", "button 272 0", "key 29 0 Control_L",
      "modifiers 0 0 0 0"}},
    {"D 2 20 20\nU 2 20 20\n", {"button 273 1", "button 273 0"}},
    {"M 30 30\nW 10\n", {"axis_source 0", wheelSteps(-1), "axis 0 -10"}},
  };
}

// What the window saw of a fresh product's whole stream: its keys,
// modifiers, buttons and wheel, from the first key, button or wheel event
// on (the keyboard's arrival brings the modifiers first).
Lines firstEvents(const Compositor& sway, Observer& observer, const std::string& stream) {
  auto outcome =
      process_testing::run(PRODUCT_PATH, stream, process_testing::plus(sway.clientEnvironment(), {"DISPLAY"}));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
  // The product ended once the compositor had handled all of it.
  Lines seen = observer.drain(250);
  auto first = std::find_if(seen.begin(), seen.end(), [](const std::string& l) {
    return l.starts_with("key ") || l.starts_with("button ") || l.starts_with("axis");
  });
  return only(Lines(first, seen.end()), {"key ", "modifiers ", "button ", "axis"});
}

// A headless compositor without input devices (a kiosk, CI): the seat
// gains a keyboard and a pointer only with the product's, and a window
// asks for them only when told. Nothing sent before that may be lost.
TEST(WlrootsFirstEvents, ArriveOnASeatWithoutDevices) {
  Compositor sway(wayland_testing::sway());
  Observer observer(sway);
  // Twice: a client asks a moment after it is told, so a product that does
  // not wait for that loses only some of its first events.
  for (int round = 0; round < 2; ++round) {
    for (const FirstEvents& c : firstEventCases()) {
      ASSERT_TRUE(bareSeat(sway)) << seatCapabilities(sway);
      Lines seen = firstEvents(sway, observer, c.stream);
      EXPECT_EQ(seen, c.expected) << c.stream << "\n" << joined(seen);
    }
  }
}

// Where the seat has a keyboard already (another client's), its windows
// have asked for it: start-up makes none, and the first key still arrives.
TEST(WlrootsFirstEvents, ArriveOnASeatWithAKeyboardThatStartUpLeavesAlone) {
  Compositor sway(wayland_testing::sway());
  Observer observer(sway);
  Product holder(PRODUCT_PATH, sway, observer, {"DISPLAY"});
  wayland_testing::probeKeyboard(holder, observer);
  observer.drain(200);
  ASSERT_EQ(seatCapabilities(sway), 3);
  ASSERT_EQ(keyboards(sway), 1);
  {
    process_testing::Child fresh(PRODUCT_PATH, process_testing::plus(sway.clientEnvironment(), {"DISPLAY"}));
    fresh.write("M 20 20\n");
    ASSERT_FALSE(observer.until("motion 20 20").empty());
    EXPECT_EQ(keyboards(sway), 1) << "a keyboard made before the first key";
    fresh.write("K 0 1\nK 0 0\n");
    EXPECT_FALSE(observer.until("key 30 0").empty());
    EXPECT_EQ(keyboards(sway), 2);
    EXPECT_EQ(fresh.finish().status, 0);
  }
  for (const FirstEvents& c : firstEventCases()) {
    Lines seen = firstEvents(sway, observer, c.stream);
    EXPECT_EQ(seen, c.expected) << c.stream << "\n" << joined(seen);
  }
  expectSilentEnd(holder);
}

// Outputs taken away and another added while the product waits for its
// line: the next move is placed in the new layout, though the product did
// not read the compositor's events while it waited. The fake compositor
// tells only what positions a compositor is asked, so it shows where the
// move was placed; no real one here can take its headless outputs away.
TEST(WlrootsLayout, AMoveAfterTheOutputsChangedIsPlacedInTheNewLayout) {
  wayland_testing::FakeCompositor compositor("outputs");
  process_testing::Child product(
      PRODUCT_PATH, process_testing::plus({"WAYLAND_SOCKET", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS"},
                                          compositor.clientEnvironment()));
  // In steps of 1/256 pixel: x, y, and the layout's width and height.
  product.write("M 500 400\n");
  EXPECT_EQ(compositor.nextRequest(10000), "motion 128000 102400 327680 262144");
  ASSERT_TRUE(compositor.replaceOutputs(1000, 800));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  product.write("M 500 400\n");
  EXPECT_EQ(compositor.nextRequest(10000), "motion 128000 102400 256000 204800");
  auto outcome = product.finish(30000);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

}  // namespace
