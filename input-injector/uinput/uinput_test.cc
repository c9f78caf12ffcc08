// The uinput backend in a guest that boots Debian's kernel (testing/vm/):
// the product runs with no display, and a reader of ours opens its device
// as the node appears and reads what the kernel delivers. The layout is
// then the default 1920x1080, at 256 axis values a pixel.
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/check_run.h"
#include "testing/contract.h"
#include "testing/vm/evdev_reader.h"
#include "testing/process.h"

namespace {

using process_testing::Child;
using vm_testing::EvdevReader;
using contract_testing::ButtonEvent;
using contract_testing::Point;

// The product's environment: no compositor, no X display.
const std::vector<std::string> kNoDisplay = {"WAYLAND_DISPLAY", "DISPLAY"};

std::string axes(int x, int y) { return "ABS_X " + std::to_string(x) + " ABS_Y " + std::to_string(y); }

// The evdev codes of keycodes.tsv, in its order: its first column, the
// macOS keycode, and its third, the evdev code.
std::vector<std::pair<int, int>> tableKeys() {
  std::ifstream in(KEYCODES_TSV);
  std::vector<std::pair<int, int>> keys;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
    keys.emplace_back(std::stoi(line.substr(0, first)), std::stoi(line.substr(second + 1)));
  }
  return keys;
}

class UinputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(std::system("modprobe -a evdev uinput"), 0); }

  // Runs the whole input at once and reads every frame until the device goes.
  std::vector<std::string> frames(const std::string& input) {
    EvdevReader reader;
    Child product(PRODUCT_PATH, kNoDisplay);
    product.write(input);
    product.closeInput();
    std::vector<std::string> got;
    if (reader.open(5000)) got = reader.untilGone();
    EXPECT_EQ(product.finish().status, 0);
    return got;
  }
};

TEST_F(UinputTest, TheDeviceIsOneAbsolutePointerWithTheTablesKeys) {
  EvdevReader reader;
  Child product(PRODUCT_PATH, kNoDisplay);
  product.write("M 1 1\n");
  ASSERT_TRUE(reader.open());
  int fd = reader.fd();
  char name[256] = {};
  ioctl(fd, EVIOCGNAME(sizeof name - 1), name);
  EXPECT_STREQ(name, "input-injector");
  input_id id{};
  ioctl(fd, EVIOCGID, &id);
  EXPECT_EQ(id.bustype, BUS_VIRTUAL);

  auto bits = [fd]<std::size_t N>(int type, std::bitset<N>) {
    unsigned char raw[(N + 7) / 8] = {};
    ioctl(fd, EVIOCGBIT(type, sizeof raw), raw);
    std::bitset<N> set;
    for (std::size_t i = 0; i < N; ++i) set[i] = raw[i / 8] >> (i % 8) & 1;
    return set;
  };
  auto types = bits(0, std::bitset<EV_CNT>{});
  std::bitset<EV_CNT> wantTypes;
  for (int t : {EV_SYN, EV_KEY, EV_REL, EV_ABS}) wantTypes.set(t);
  EXPECT_EQ(types, wantTypes);

  std::bitset<KEY_CNT> wantKeys;
  for (int b : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) wantKeys.set(b);
  for (auto [mac, code] : tableKeys()) wantKeys.set(code);
  EXPECT_EQ(bits(EV_KEY, std::bitset<KEY_CNT>{}), wantKeys);

  std::bitset<REL_CNT> wantRel;
  wantRel.set(REL_WHEEL).set(REL_WHEEL_HI_RES);
  EXPECT_EQ(bits(EV_REL, std::bitset<REL_CNT>{}), wantRel);
  std::bitset<ABS_CNT> wantAbs;
  wantAbs.set(ABS_X).set(ABS_Y);
  EXPECT_EQ(bits(EV_ABS, std::bitset<ABS_CNT>{}), wantAbs);
  EXPECT_EQ(bits(EV_MSC, std::bitset<MSC_CNT>{}).count(), 0u);

  unsigned char props[INPUT_PROP_CNT / 8] = {};
  ioctl(fd, EVIOCGPROP(sizeof props), props);
  for (unsigned char p : props) EXPECT_EQ(p, 0);

  for (auto [axis, size] : {std::pair{ABS_X, 1920}, std::pair{ABS_Y, 1080}}) {
    input_absinfo info{};
    ASSERT_EQ(ioctl(fd, EVIOCGABS(axis), &info), 0);
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, size * 256 - 1);
  }
  EXPECT_EQ(reader.frame(), axes(256, 256));
  EXPECT_EQ(product.finish().status, 0);
}

TEST_F(UinputTest, CheckNamesTheDeviceAndTheLayout) {
  check::Report report;
  report.arrives = true;
  report.backend = "uinput";
  report.text =
      "uinput /dev/uinput, device \"input-injector\" (absolute pointer at 256 values a pixel, 3 buttons, "
      "wheel, the keycode table's keys), layout 1920x1080 at 0,0 from the default";
  report.units = "pixels of the display, from its top-left corner; positions outside are clamped to its edge";
  report.layout = geometry::Box{0, 0, 1920, 1080};
  check_testing::expectReport(CHECK_PATH, kNoDisplay, report);
}

struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> frames;
};

TEST_F(UinputTest, PointerFrames) {
  const Case cases[] = {
      {"a move", "M 100 200\n", {axes(25600, 51200)}},
      {"to the origin first", "M 0 0\n", {axes(0, 0)}},
      {"one axis changed", "M 100 200\nM 100 300\n", {axes(25600, 51200), "ABS_Y 76800"}},
      {"where it is already", "M 100 200\nM 100 200\n", {axes(25600, 51200)}},
      {"sub-pixel", "M 10.5 20.25\nM 10.5 20.001\n", {axes(2688, 5184), "ABS_Y 5120"}},
      {"clamped", "M -5 5000\nM 1920 -1\nM 1919.999 2\n", {axes(0, 276224), axes(491264, 0), axes(491519, 512)}},
      {"infinities", "M inf -inf\nM -inf inf\n", {axes(491264, 0), axes(0, 276224)}},
      {"NaN before the first move", "M nan nan\nM nan 300\n", {axes(0, 76800)}},
      {"NaN after a move", "M 100 200\nM nan 300\nM 7 nan\n", {axes(25600, 51200), "ABS_Y 76800", "ABS_X 1792"}},
      {"the three buttons, no extra motion",
       "D 0 5 5\nU 0 5 5\nD 2 5 5\nU 2 5 5\nD 1 5 5\nU 1 5 5\nD 7 5 5\nU 7 5 5\n",
       {axes(1280, 1280), "BTN_LEFT 1", "BTN_LEFT 0", "BTN_RIGHT 1", "BTN_RIGHT 0", "BTN_MIDDLE 1",
        "BTN_MIDDLE 0", "BTN_LEFT 1", "BTN_LEFT 0"}},
      {"a press elsewhere moves first", "M 1 1\nD 0 2 1\nU 0 2 1\n",
       {axes(256, 256), "ABS_X 512", "BTN_LEFT 1", "BTN_LEFT 0"}},
      {"a release without a position", "D 0 5 5\nU 0 nan nan\n", {axes(1280, 1280), "BTN_LEFT 1", "BTN_LEFT 0"}},
      {"a drag", "D 0 10 10\nM 20 20\nM 30 20\nU 0 30 20\n",
       {axes(2560, 2560), "BTN_LEFT 1", axes(5120, 5120), "ABS_X 7680", "BTN_LEFT 0"}},
      {"a right drag", "D 2 10 10\nM 20 10\nU 2 20 10\n",
       {axes(2560, 2560), "BTN_RIGHT 1", "ABS_X 5120", "BTN_RIGHT 0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(frames(c.input), c.frames) << c.name;
}

// The kernel's default layout, where the contract's tables run.
constexpr geometry::Box kBox{0, 0, 1920, 1080};

// What the frames say of the pointer, read back into the box's pixels (256
// axis values a pixel): a move at each frame of axes, a press or release at
// each of a button, the pointer at `at` when the frames begin.
std::vector<ButtonEvent> pointerEvents(const std::vector<std::string>& frames, Point& at) {
  constexpr std::pair<const char*, int> kButtons[] = {{"BTN_LEFT", 0}, {"BTN_MIDDLE", 1}, {"BTN_RIGHT", 2}};
  std::vector<ButtonEvent> events;
  for (const std::string& frame : frames) {
    std::istringstream words(frame);
    std::string code;
    bool moved = false;
    for (int64_t value; words >> code >> value;) {
      if (code == "ABS_X") at.x = static_cast<double>(kBox.x) + static_cast<double>(value) / 256;
      if (code == "ABS_Y") at.y = static_cast<double>(kBox.y) + static_cast<double>(value) / 256;
      moved = moved || code.starts_with("ABS_");
      for (auto [name, button] : kButtons) {
        if (code == name) events.push_back({value ? ButtonEvent::press : ButtonEvent::release, button, at});
      }
    }
    if (moved) events.push_back({ButtonEvent::move, 0, at});
  }
  return events;
}

std::string describe(const std::vector<ButtonEvent>& events) {
  constexpr const char* kKinds[] = {"move", "press", "release"};
  std::string text;
  for (const ButtonEvent& e : events)
    text += std::string(kKinds[e.kind]) + " " + std::to_string(e.button) + " " + contract_testing::describe(e.at) + "\n";
  return text;
}

// The contract's positions (testing/contract.h): the device's axes keep the
// 1/256 pixel, and a stream that moves nothing sends no frame after the move
// to the start.
TEST_F(UinputTest, PointerPositions) {
  const Point from{100, 200};
  for (const contract_testing::Position& c : contract_testing::positions(kBox, from)) {
    std::vector<std::string> got = frames("M 100 200\n" + c.stream + "\n");
    ASSERT_FALSE(got.empty()) << c.stream;
    EXPECT_EQ(got.front(), axes(25600, 51200)) << c.stream;
    Point at;
    std::vector<ButtonEvent> events = pointerEvents(got, at);
    EXPECT_EQ(at, c.kept) << c.stream << ": " << contract_testing::describe(at);
    if (c.stays) {
      EXPECT_EQ(got.size(), 1u) << c.stream << ": " << describe(events);
    }
    bool pressed = std::ranges::any_of(events, [](const ButtonEvent& e) { return e.kind == ButtonEvent::press; });
    EXPECT_EQ(pressed, c.presses) << c.stream << ": " << describe(events);
  }
}

// The contract's buttons (testing/contract.h), from a device that has sent
// nothing: its first press moves the pointer first, as from a point off the
// box.
TEST_F(UinputTest, ButtonsPressWhereTheLineSays) {
  const contract_testing::Buttons buttons = contract_testing::buttons();
  Point at;
  std::vector<ButtonEvent> events = pointerEvents(frames(buttons.stream), at);
  const Point nowhere{-1, -1};
  EXPECT_EQ(describe(events), describe(contract_testing::withMoves(buttons, nowhere)));
}

// The contract's wheel (testing/contract.h): both columns, the clicks as
// REL_WHEEL and the pixels as REL_WHEEL_HI_RES, at evdev's 120 a click of
// 10 pixels.
TEST_F(UinputTest, WheelTurnsClicksAndPixels) {
  const contract_testing::Wheel wheel = contract_testing::wheel();
  std::vector<std::string> expected;
  for (const contract_testing::Turn& turn : wheel.turns) {
    std::string hiRes = "REL_WHEEL_HI_RES " + std::to_string(turn.pixels * 12);
    expected.push_back(turn.clicks ? "REL_WHEEL " + std::to_string(turn.clicks) + " " + hiRes : hiRes);
  }
  EXPECT_EQ(frames(wheel.stream), expected);
}

TEST_F(UinputTest, KeysWheelAndBadLines) {
  const Case cases[] = {
      {"Shift across a key and a click", "K 56 1\nK 0 1\nK 0 0\nD 0 1 1\nU 0 1 1\nK 56 0\n",
       {"KEY 42 1", "KEY 30 1", "KEY 30 0", axes(256, 256), "BTN_LEFT 1", "BTN_LEFT 0", "KEY 42 0"}},
      {"the state word", "K 0 1\nK 0 2\nK 0 1\nK 0 x\n", {"KEY 30 1", "KEY 30 0", "KEY 30 1", "KEY 30 0"}},
      {"keycodes outside the table", "K 52 1\nK 108 1\nK 127 1\nK 128 1\nK 65535 1\nK 65536 1\nK -1 1\nK 0 1\nK 0 0\n",
       {"KEY 30 1", "KEY 30 0"}},
      {"a click of wheel", "W 10\nW -10\n", {"REL_WHEEL 1 REL_WHEEL_HI_RES 120", "REL_WHEEL -1 REL_WHEEL_HI_RES -120"}},
      {"pixels carried into a click", "W 6\nW 6\nW 7\nW 1\n",
       {"REL_WHEEL_HI_RES 72", "REL_WHEEL 1 REL_WHEEL_HI_RES 72", "REL_WHEEL_HI_RES 84",
        "REL_WHEEL 1 REL_WHEEL_HI_RES 12"}},
      {"a reversal drops the carry", "W 6\nW -6\nW -6\n",
       {"REL_WHEEL_HI_RES 72", "REL_WHEEL_HI_RES -72", "REL_WHEEL -1 REL_WHEEL_HI_RES -72"}},
      {"bounded per line", "W 2147483647\nW -2147483648\n",
       {"REL_WHEEL 50000 REL_WHEEL_HI_RES 6000000", "REL_WHEEL -50000 REL_WHEEL_HI_RES -6000000"}},
      {"nothing to scroll", "W 0\nW abc\nW 2147483648\nW 1\n", {"REL_WHEEL_HI_RES 12"}},
      {"bad lines", "X 1 2\nm 1 2\nM\nD x 1 2\nU 0\nK x 1\nK 0\nW\nMM 1 2\nM 3 4\n", {axes(768, 1024)}},
  };
  for (const Case& c : cases) EXPECT_EQ(frames(c.input), c.frames) << c.name;
}

// Each line's event reaches the reader before the next line is written: here
// every key of the table, pressed and released.
TEST_F(UinputTest, EveryKeyOfTheTableLineByLine) {
  EvdevReader reader;
  Child product(PRODUCT_PATH, kNoDisplay);
  bool opened = false;
  for (auto [mac, code] : tableKeys()) {
    for (int state : {1, 0}) {
      product.write("K " + std::to_string(mac) + " " + std::to_string(state) + "\n");
      if (!opened) {
        ASSERT_TRUE(reader.open());
        opened = true;
      }
      EXPECT_EQ(reader.frame(), "KEY " + std::to_string(code) + " " + std::to_string(state)) << "keycode " << mac;
    }
  }
  EXPECT_EQ(product.finish().status, 0);
}

// The device stays until a reader that was busy when the input ended has
// read the last events.
TEST_F(UinputTest, TheTailReachesABusyReader) {
  EvdevReader reader;
  Child product(PRODUCT_PATH, kNoDisplay);
  product.write("M 0 1\n");
  ASSERT_TRUE(reader.open());
  ASSERT_EQ(reader.frame(), axes(0, 256));
  // A long stream, in chunks the reader keeps up with.
  int x = 1;
  for (int chunk = 0; chunk < 50; ++chunk) {
    std::string lines;
    for (int i = 0; i < 20; ++i, ++x) lines += "M " + std::to_string(x) + " 1\n";
    product.write(lines);
    for (int i = x - 20; i < x; ++i) ASSERT_EQ(reader.frame(), "ABS_X " + std::to_string(i * 256));
  }
  std::string tail;
  std::vector<std::string> want;
  for (int i = 0; i < 40; ++i, ++x) {
    tail += "M " + std::to_string(x) + " 1\n";
    want.push_back("ABS_X " + std::to_string(x * 256));
  }
  product.write(tail);
  product.closeInput();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(reader.untilGone(), want);
  EXPECT_EQ(product.finish().status, 0);
}

// Runs `program` as nobody, through a script of its own.
std::string asNobody(const std::string& program) {
  std::string script = "/tmp/as-nobody-" + std::to_string(getpid()) + "-" + std::to_string(std::hash<std::string>{}(program));
  std::ofstream(script) << "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups " << program << " \"$@\"\n";
  chmod(script.c_str(), 0755);
  return script;
}

TEST_F(UinputTest, WithoutPermissionOrDeviceItPostsNowhere) {
  struct Way {
    const char* name;
    std::string product, check, reason;
    const char* before;
    const char* after;
  };
  const Way ways[] = {
      {"no permission", asNobody(PRODUCT_PATH), asNobody(CHECK_PATH),
       "uinput: this user may not open /dev/uinput: grant one group write access with a udev rule "
       "(KERNEL==\"uinput\", GROUP=\"uinput\", MODE=\"0660\") and add the user to that group",
       "true", "true"},
      {"no /dev/uinput", PRODUCT_PATH, CHECK_PATH,
       "no display or compositor configured: set WAYLAND_DISPLAY or DISPLAY", "modprobe -r uinput",
       "modprobe uinput"},
  };
  for (const Way& way : ways) {
    ASSERT_EQ(std::system(way.before), 0) << way.name;
    check::Report refused;
    refused.text = way.reason;
    check_testing::expectReport(way.check, kNoDisplay, refused, way.name);
    // Had it made a device, the device would be there while it waits for
    // more input.
    EvdevReader reader;
    Child product(way.product, kNoDisplay);
    product.write("M 1 1\nK 0 1\nK 0 0\n");
    EXPECT_FALSE(reader.open(1000)) << way.name;
    auto outcome = product.finish();
    EXPECT_EQ(outcome.status, 0) << way.name;
    EXPECT_EQ(outcome.out + outcome.err, "") << way.name;
    ASSERT_EQ(std::system(way.after), 0) << way.name;
  }
}

// Last, since it changes the layout of every later run: the guest's display
// (bochs-display, vm-run's VM_QEMU_ARGS), once its driver is loaded, gives
// the layout its preferred mode, the first the kernel lists.
TEST_F(UinputTest, ADrmDisplayGivesTheLayout) {
  ASSERT_EQ(std::system("modprobe bochs && udevadm settle 2>/dev/null; "
                        "for i in $(seq 50); do grep -qx connected /sys/class/drm/card0-Virtual-1/status && exit 0; "
                        "sleep 0.1; done; exit 1"),
            0);
  auto check = process_testing::run(CHECK_PATH, "", kNoDisplay);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_TRUE(check.out.ends_with("layout 1280x800 at 0,0 from DRM card0-Virtual-1\n")) << check.out;

  EvdevReader reader;
  Child product(PRODUCT_PATH, kNoDisplay);
  product.write("M 5000 5000\n");
  ASSERT_TRUE(reader.open());
  for (auto [axis, size] : {std::pair{ABS_X, 1280}, std::pair{ABS_Y, 800}}) {
    input_absinfo info{};
    ASSERT_EQ(ioctl(reader.fd(), EVIOCGABS(axis), &info), 0);
    EXPECT_EQ(info.maximum, size * 256 - 1);
  }
  EXPECT_EQ(reader.frame(), axes(1279 * 256, 799 * 256));
  EXPECT_EQ(product.finish().status, 0);
}

}  // namespace
