// The Linux product against a real X server (Xvfb): what another client of
// the server sees after the product has run a stream.
// GoogleTest first: Xlib's macros (None, Bool, True) would break it.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "testing/contract.h"
#include "testing/process.h"
#include "testing/x11/launch.h"

namespace {

using x11_testing::describe;
using x11_testing::Observer;
using x11_testing::Seen;
using x11_testing::XServer;
using x11_testing::writeCookieFile;

// Waits until the pointer is at (x, y).
bool pointerReaches(const Observer& observer, int x, int y) {
  for (int i = 0; i < 600; ++i) {
    int atX = -1, atY = -1;
    observer.pointer(atX, atY);
    if (atX == x && atY == y) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class XTestSink : public ::testing::Test {
 protected:
  XServer server;
  Observer observer{server.name()};
};

Seen press(unsigned button, int x, int y, unsigned state = 0) { return {ButtonPress, button, state, x, y}; }
Seen release(unsigned button, int x, int y, unsigned state) { return {ButtonRelease, button, state, x, y}; }

// The contract's table (testing/contract.h): X takes whole pixels, and
// clamps to the screen.
TEST_F(XTestSink, PointerPositions) {
  const contract_testing::Point from{100, 200};
  for (const contract_testing::Position& c :
       contract_testing::positions({0, 0, XServer::kWidth, XServer::kHeight}, from)) {
    observer.warpPointer(static_cast<int>(from.x), static_cast<int>(from.y));
    auto events = observer.run(c.stream);
    int x = -1, y = -1;
    observer.pointer(x, y);
    EXPECT_EQ(x, c.rounded.x) << c.stream;
    EXPECT_EQ(y, c.rounded.y) << c.stream;
    if (!c.presses) {
      EXPECT_TRUE(events.empty()) << c.stream << "\n" << describe(events);
    }
  }
}

// The contract's buttons (testing/contract.h), as X's buttons 1 (left),
// 2 (middle) and 3 (right), each released with its own mask.
TEST_F(XTestSink, ButtonsPressWhereTheLineSays) {
  observer.warpPointer(100, 200);
  const contract_testing::Buttons buttons = contract_testing::buttons();
  auto events = observer.run(buttons.stream);
  constexpr unsigned kButtons[] = {1, 2, 3};
  constexpr unsigned kMasks[] = {Button1Mask, Button2Mask, Button3Mask};
  std::vector<Seen> expected;
  for (const contract_testing::ButtonEvent& e : buttons.events) {
    int x = static_cast<int>(e.at.x), y = static_cast<int>(e.at.y);
    if (e.kind == contract_testing::ButtonEvent::press) expected.push_back(press(kButtons[e.button], x, y));
    if (e.kind == contract_testing::ButtonEvent::release)
      expected.push_back(release(kButtons[e.button], x, y, kMasks[e.button]));
  }
  EXPECT_EQ(events, expected) << describe(events);
}

Seen motion(int x, int y, unsigned state = 0) { return {MotionNotify, 0, state, x, y}; }

// A press or release where the pointer already is posts the button alone,
// as a real mouse does; elsewhere, one motion and then the button.
TEST_F(XTestSink, PressesAndReleasesMoveOnlyWhenThePointerIsElsewhere) {
  struct Case {
    const char* stream;
    std::vector<Seen> events;
  };
  // Each case starts with the pointer at (10, 11).
  const Case cases[] = {
      {"D 0 10 11\nU 0 10 11", {press(1, 10, 11), release(1, 10, 11, Button1Mask)}},
      {"M 10 11\nD 2 10 11\nU 2 10 11",
       {motion(10, 11), press(3, 10, 11), release(3, 10, 11, Button3Mask)}},
      {"D 0 20 21\nU 0 20 21", {motion(20, 21), press(1, 20, 21), release(1, 20, 21, Button1Mask)}},
      {"D 0 10 11\nU 0 30 31",
       {press(1, 10, 11), motion(30, 31, Button1Mask), release(1, 30, 31, Button1Mask)}},
      {"D 0 10 11\nM 40 41\nU 0 40 41",
       {press(1, 10, 11), motion(40, 41, Button1Mask), release(1, 40, 41, Button1Mask)}},
      // Rounded, and NaN for the pointer's own coordinate, before comparing.
      {"D 1 10.4 10.6\nU 1 nan nan", {press(2, 10, 11), release(2, 10, 11, Button2Mask)}},
      {"D 0 nan 12\nU 0 10 nan",
       {motion(10, 12), press(1, 10, 12), release(1, 10, 12, Button1Mask)}},
  };
  for (const Case& c : cases) {
    observer.warpPointer(10, 11);
    auto events = observer.run(c.stream, x11_testing::Record::AlsoMotion);
    EXPECT_EQ(events, c.events) << c.stream << "\n" << describe(events);
  }
}

// The real mouse (here another client's warp) may move the pointer between
// two lines: a press at the last position sent must still land there.
TEST_F(XTestSink, APressFollowsThePointerMovedByOthers) {
  auto recorded = observer.record(
      PRODUCT_PATH,
      [&](process_testing::Child& product) {
        product.write("M 10 11\n");
        ASSERT_TRUE(pointerReaches(observer, 10, 11));
        observer.warpPointer(300, 301);
        product.write("D 0 10 11\nU 0 10 11\n");
      },
      x11_testing::Record::AlsoMotion);
  EXPECT_EQ(recorded.outcome.status, 0);
  EXPECT_EQ(recorded.outcome.out + recorded.outcome.err, "");
  const std::vector<Seen> expected = {
      motion(10, 11), motion(300, 301), motion(10, 11), press(1, 10, 11),
      release(1, 10, 11, Button1Mask),
  };
  EXPECT_EQ(recorded.events, expected) << describe(recorded.events);
}

TEST_F(XTestSink, KeysReachTheirXKeys) {
  struct Case {
    int keycode;
    KeySym key;  // what the server's keymap has on that key
  };
  const Case cases[] = {
      {0, XK_a}, {36, XK_Return}, {56, XK_Shift_L}, {55, XK_Super_L}, {123, XK_Left}, {122, XK_F1},
  };
  std::string stream;
  std::vector<Seen> expected;
  for (const Case& c : cases) {
    stream += "K " + std::to_string(c.keycode) + " 1\nK " + std::to_string(c.keycode) + " 0\n";
    unsigned x = XKeysymToKeycode(observer.display(), c.key);
    ASSERT_NE(x, 0u) << XKeysymToString(c.key);
    expected.push_back({KeyPress, x, 0, 0, 0});
    expected.push_back({KeyRelease, x, 0, 0, 0});
  }
  auto events = observer.run(stream);
  for (Seen& e : events) e.state = e.x = e.y = 0;  // only which key, and in which order
  EXPECT_EQ(events, expected) << describe(events);
}

TEST_F(XTestSink, HeldModifiersRideOnLaterClicks) {
  auto events = observer.run(
      "K 56 1\nD 0 5 5\nU 0 5 5\nK 56 0\nD 0 5 5\nU 0 5 5\n"
      // Left and right Shift are separate keys: releasing one leaves Shift on.
      "K 56 1\nK 60 1\nK 60 0\nD 0 5 5\nU 0 5 5\nK 56 0\n"
      // Caps Lock toggles on X: pressed and released, it stays on.
      "K 57 1\nK 57 0\nD 0 5 5\nU 0 5 5\nK 57 1\nK 57 0\n");
  std::vector<Seen> clicks;
  for (const Seen& e : events)
    if (e.type == ButtonPress || e.type == ButtonRelease) clicks.push_back(e);
  const std::vector<Seen> expected = {
      press(1, 5, 5, ShiftMask), release(1, 5, 5, ShiftMask | Button1Mask),
      press(1, 5, 5, 0), release(1, 5, 5, Button1Mask),
      press(1, 5, 5, ShiftMask), release(1, 5, 5, ShiftMask | Button1Mask),
      press(1, 5, 5, LockMask), release(1, 5, 5, LockMask | Button1Mask),
  };
  EXPECT_EQ(clicks, expected) << describe(events);
}

// The buttons of the wheel clicks among the events: 4 up, 5 down. Each must
// be a press and a release.
std::vector<unsigned> wheelClicks(const std::vector<Seen>& events) {
  std::vector<unsigned> clicks;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Seen& e = events[i];
    if (e.type != ButtonPress || (e.detail != 4 && e.detail != 5)) continue;
    EXPECT_TRUE(i + 1 < events.size() && events[i + 1].type == ButtonRelease &&
                events[i + 1].detail == e.detail);
    clicks.push_back(e.detail);
  }
  return clicks;
}

// The contract's wheel (testing/contract.h) in X's clicks: button 4 up,
// 5 down.
TEST_F(XTestSink, WheelClicksCarryTheRemainder) {
  const contract_testing::Wheel wheel = contract_testing::wheel();
  auto events = observer.run(wheel.stream);
  std::vector<unsigned> expected;
  for (const contract_testing::Turn& turn : wheel.turns)
    expected.insert(expected.end(), static_cast<std::size_t>(std::abs(turn.clicks)), turn.clicks > 0 ? 4u : 5u);
  std::vector<unsigned> clicks = wheelClicks(events);
  EXPECT_TRUE(clicks == expected) << clicks.size() << " clicks, " << expected.size() << " expected";
}

// A turn the other way drops the carried remainder first, so that it never
// swallows the reversal.
TEST_F(XTestSink, AReversalOfTheWheelIsNeverSwallowed) {
  struct Case {
    const char* stream;
    std::vector<unsigned> clicks;
  };
  const Case cases[] = {
      // 2 left, dropped for -10: one down.
      {"W 12\nW -10", {4, 5}},
      // 9 dropped for -9; -9 - 9 is one down.
      {"W 9\nW -9\nW -9", {5}},
      // The same the other way.
      {"W -9\nW 9\nW 9", {4}},
      // -5 dropped for +5, which is under a click; the rest adds up.
      {"W -5\nW 5\nW 5", {4}},
      // A wheel of 0 turns neither way and keeps the remainder.
      {"W 5\nW 0\nW 5", {4}},
  };
  for (const Case& c : cases) {
    auto events = observer.run(c.stream);
    EXPECT_EQ(wheelClicks(events), c.clicks) << c.stream << "\n" << describe(events);
  }
}

TEST_F(XTestSink, HugeWheelDeltasAreBoundedAndTheStreamGoesOn) {
  // Each extreme posts at most 50000 clicks; only the part under a click
  // carries: 7 + 3 is one more click up; -8 is dropped for +8, none.
  auto events = observer.run("W 2147483647\nW 3\nW -2147483648\nW 8\nK 0 1\n");
  std::vector<unsigned> clicks = wheelClicks(events);
  std::vector<unsigned> expected(50001, 4);
  expected.insert(expected.end(), 50000, 5);
  EXPECT_TRUE(clicks == expected) << clicks.size() << " clicks";
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().type, KeyPress);
}

// The server drops what it has not read from a client that has gone, so the
// product must not end before the server has handled its last events.
TEST_F(XTestSink, TheEndOfALongStreamArrives) {
  std::string stream;
  for (int i = 0; i < 100000; ++i) stream += "M " + std::to_string(i % 1000) + " 5\n";
  stream += "K 0 1\nK 0 0\nM 321 654";
  auto events = observer.run(stream);
  int x = -1, y = -1;
  observer.pointer(x, y);
  EXPECT_EQ(x, 321);
  EXPECT_EQ(y, 654);
  ASSERT_EQ(events.size(), 2u) << describe(events);
  EXPECT_EQ(events[1].type, KeyRelease);
}

TEST_F(XTestSink, KeysWithoutAnXKeyPostNothing) {
  // 63 (Fn) maps beyond X's 255, 52 has no counterpart, 65535 is no key;
  // 127 and 128 are past the table.
  auto events = observer.run(
      "K 63 1\nK 63 0\nK 52 1\nK 52 0\nK 65535 1\nK 65535 0\nK 127 1\nK 128 1\nK 0 1\nK 0 0\n");
  unsigned a = XKeysymToKeycode(observer.display(), XK_a);
  ASSERT_EQ(events.size(), 2u) << describe(events);
  EXPECT_EQ(events[0].type, KeyPress);
  EXPECT_EQ(events[0].detail, a);
  EXPECT_EQ(events[1].type, KeyRelease);
  EXPECT_EQ(events[1].detail, a);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The macOS keycodes of the keycode table, in its order.
std::vector<int> tableKeycodes() {
  std::vector<int> keycodes;
  std::istringstream table(readFile(KEYCODES_TSV));
  for (std::string line; std::getline(table, line);)
    if (!line.empty() && line[0] != '#') keycodes.push_back(std::stoi(line));
  return keycodes;
}

// The modifier bit that the server's modifier map gives this key.
unsigned modifierMask(Display* display, KeySym key) {
  KeyCode code = XKeysymToKeycode(display, key);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned mask = 0;
  for (int modifier = 0; modifier < 8; ++modifier)
    for (int i = 0; i < map->max_keypermod; ++i)
      if (code != 0 && map->modifiermap[modifier * map->max_keypermod + i] == code) mask |= 1u << modifier;
  XFreeModifiermap(map);
  return mask;
}

// A host that died holding keys and buttons: examples/release-all.txt lets
// them all go, run as a stream of its own, and leaves the pointer where it
// is. The toggles stay on: Caps Lock, and Num Lock, which is where Keypad
// Clear is on a PC keyboard.
TEST(XTestReleaseAll, ReleasesEveryHeldKeyAndButton) {
  XServer server;
  Observer observer(server.name());
  const std::vector<int> keycodes = tableKeycodes();
  ASSERT_GT(keycodes.size(), 100u);
  std::string holdAll = "M 100 200\nD 0 100 200\nD 1 100 200\nD 2 100 200\n";
  for (int keycode : keycodes) holdAll += "K " + std::to_string(keycode) + " 1\n";
  observer.run(holdAll);

  auto held = [&](unsigned& mask) {
    Window root, child;
    int x, y, winX, winY;
    XQueryPointer(observer.display(), DefaultRootWindow(observer.display()), &root, &child, &x, &y,
                  &winX, &winY, &mask);
    char keys[32];
    XQueryKeymap(observer.display(), keys);
    std::vector<unsigned> down;
    for (unsigned k = 0; k < 256; ++k)
      if (keys[k / 8] & (1 << (k % 8))) down.push_back(k);
    return down;
  };
  unsigned mask = 0;
  // Every key with an X counterpart (all but a few) is down, with the buttons.
  ASSERT_GT(held(mask).size(), keycodes.size() - 5);
  ASSERT_EQ(mask & (Button1Mask | Button2Mask | Button3Mask), unsigned{Button1Mask | Button2Mask | Button3Mask});

  auto events = observer.run(readFile(EXAMPLES_DIR "/release-all.txt"), x11_testing::Record::AlsoMotion);
  EXPECT_EQ(held(mask), std::vector<unsigned>{}) << describe(events);
  EXPECT_EQ(mask, LockMask | modifierMask(observer.display(), XK_Num_Lock));
  int x = -1, y = -1;
  observer.pointer(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  for (const Seen& e : events) {
    EXPECT_NE(e.type, MotionNotify) << describe(events);
    EXPECT_TRUE(e.type == KeyRelease || e.type == ButtonRelease) << describe(events);
  }
}

// A host waits for a line's event before it sends the next line, with the
// product's input still open.
TEST(XTestSinkDelivery, EachLineReachesTheServerBeforeTheNextIsRead) {
  XServer server;
  Observer observer(server.name());
  process_testing::Child product(PRODUCT_PATH, {"DISPLAY=" + server.name()});
  for (int i = 1; i <= 5; ++i) {
    product.write("M " + std::to_string(10 * i) + " 7\n");
    EXPECT_TRUE(pointerReaches(observer, 10 * i, 7)) << i;
  }
  auto outcome = product.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

TEST(XTestSinkServerGone, DropsTheRestAndExitsZeroInSilence) {
  // The first line after the server's end: a move that must be written, or
  // one that must ask the server where the pointer is.
  for (const char* first : {"M 5 5\n", "M nan nan\n"}) {
    XServer server;
    process_testing::Child product(PRODUCT_PATH, {"DISPLAY=" + server.name()});
    {
      Observer observer(server.name());
      product.write("M 10 10\n");
      ASSERT_TRUE(pointerReaches(observer, 10, 10));
    }
    server.kill();
    std::string rest = first;
    for (int i = 0; i < 2000; ++i) rest += "M 1 2\nD 0 3 4\nU 0 3 4\nK 0 1\nK 0 0\nW 100\nM nan 1\n";
    rest += "W 2147483647\n";
    product.write(rest);
    auto outcome = product.finish();
    EXPECT_EQ(outcome.signal, 0) << first;
    EXPECT_EQ(outcome.status, 0) << first;
    EXPECT_EQ(outcome.out, "") << first;
    EXPECT_EQ(outcome.err, "") << first;
  }
}

// A start-up on X loads no library of another server's: the Wayland client
// library (with libffi), xkbcommon, libei and libsystemd are opened only
// where a compositor or a bus may be there. Read from the running
// product's mappings once its first move has arrived, with a runtime
// directory that holds no compositor.
TEST_F(XTestSink, AStartUpOnXLoadsNoOtherServersLibraries) {
  process_testing::Child product(PRODUCT_PATH, {"DISPLAY=" + server.name(), "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                                "XDG_RUNTIME_DIR=" + ::testing::TempDir(),
                                                "DBUS_SESSION_BUS_ADDRESS"});
  ASSERT_TRUE(product.write("M 17 19\n"));
  ASSERT_TRUE(pointerReaches(observer, 17, 19));
  std::ifstream maps("/proc/" + std::to_string(product.pid()) + "/maps");
  std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  for (const char* library : {"libwayland-client", "libffi", "libxkbcommon", "libei", "libsystemd"})
    EXPECT_EQ(mapped.find(library), std::string::npos) << library << " is loaded:\n" << mapped;
  EXPECT_NE(mapped.find("libxcb"), std::string::npos) << mapped;
  auto outcome = product.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

// The lines of `path` that contain `word`.
std::vector<std::string> linesWith(const std::string& path, const std::string& word) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    if (line.find(word) != std::string::npos) lines.push_back(line);
  return lines;
}

// A server that resets when its last client leaves, as xvfb-run starts it,
// is not reset by the product's start-up: one connection from the first
// byte to the last, so no client of the product's leaves before it posts.
// The server's audit log names each connection's start and end.
TEST(XTestSinkResettingServer, OneConnectionFromStartToEnd) {
  std::string log = ::testing::TempDir() + "xtest_audit_" + std::to_string(getpid());
  XServer server({"-audit", "4"}, {true, log});
  process_testing::Child product(PRODUCT_PATH, {"DISPLAY=" + server.name(), "WAYLAND_DISPLAY", "WAYLAND_SOCKET"});
  ASSERT_TRUE(product.write("M 10 10\n"));
  // Connected, and no connection of the product's ended before: a probe's
  // would have, and the server reset then.
  for (int i = 0; i < 600 && linesWith(log, "connected from").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(linesWith(log, "disconnected").size(), 0u) << "a connection ended during start-up";
  auto outcome = product.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
  for (int i = 0; i < 600 && linesWith(log, "disconnected").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(linesWith(log, "connected from").size(), 1u);
  EXPECT_EQ(linesWith(log, "disconnected").size(), 1u);
  std::remove(log.c_str());
}

// A cookie of XDM-AUTHORIZATION-1, whose answer the X library works out
// from the time and the address: the product leaves that connection to
// the library, and posts through it; with another key, the check says
// the server refused.
TEST(XTestAuthority, AnXdmAuthorizationCookieIsAnsweredByTheLibrary) {
  const std::string base = ::testing::TempDir() + "xdm_cookie_" + std::to_string(getpid());
  const std::string cookies = base + "_server", other = base + "_other";
  writeCookieFile(cookies, "XDM-AUTHORIZATION-1");
  writeCookieFile(other, "XDM-AUTHORIZATION-1");
  XServer server({"-auth", cookies});
  // The observer's own connections need the cookie too.
  setenv("XAUTHORITY", cookies.c_str(), 1);
  {
    Observer observer(server.name());
    observer.warpPointer(5, 5);
    auto events = observer.run("M 33 44\nD 0 33 44\nU 0 33 44\n");
    EXPECT_EQ(events, (std::vector<Seen>{press(1, 33, 44), release(1, 33, 44, Button1Mask)})) << describe(events);
    EXPECT_TRUE(pointerReaches(observer, 33, 44));
  }
  unsetenv("XAUTHORITY");
  auto refused = process_testing::run(CHECK_PATH, "", {"DISPLAY=" + server.name(), "XAUTHORITY=" + other,
                                                       "WAYLAND_DISPLAY", "WAYLAND_SOCKET"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("X display " + server.name() + " refused the connection (Invalid XDM-AUTHORIZATION-1 key"),
            std::string::npos)
      << refused.err;
  std::remove(cookies.c_str());
  std::remove(other.c_str());
}

TEST(XTestSinkNoServer, ExitsZeroInSilence) {
  const std::string stream = "M 1 2\nD 0 1 2\nU 0 1 2\nK 0 1\nK 0 0\nW 30\nM nan 4\n";
  // Display 65000 is unused: the connection is refused.
  const std::vector<std::string> environments[] = {{"DISPLAY"}, {"DISPLAY=:65000"}, {"DISPLAY=nonsense"}};
  for (const auto& environment : environments) {
    auto outcome = process_testing::run(PRODUCT_PATH, stream, environment);
    EXPECT_EQ(outcome.status, 0) << environment[0];
    EXPECT_EQ(outcome.out + outcome.err, "") << environment[0];
  }
  // A server without the extension that posts, and one that refuses us: it
  // wants a cookie that the product does not have.
  std::string cookies = ::testing::TempDir() + "xtest_cookie_" + std::to_string(getpid());
  writeCookieFile(cookies);
  const std::vector<std::string> servers[] = {{"-extension", "XTEST"}, {"-auth", cookies}};
  for (const auto& arguments : servers) {
    XServer server(arguments);
    auto outcome = process_testing::run(PRODUCT_PATH, stream,
                                        {"DISPLAY=" + server.name(), "XAUTHORITY=/nonexistent"});
    EXPECT_EQ(outcome.status, 0) << arguments[0];
    EXPECT_EQ(outcome.out + outcome.err, "") << arguments[0];
  }
  std::remove(cookies.c_str());
}

}  // namespace
