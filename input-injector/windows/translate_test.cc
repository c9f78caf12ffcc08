#include "windows/translate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "win32/keys.h"

namespace windows {
namespace {

// A fixed desktop: the main monitor at the origin and, when asked for, a
// second one to its left and lower, so that the virtual desktop's origin is
// negative and there are gaps that belong to no monitor.
class FixedDesktop final : public Desktop {
 public:
  std::vector<RECT> monitors{{0, 0, 1280, 1024}};
  POINT now{100, 200};

  RECT virtualScreen() const override { return unionOf(monitors); }
  RECT nearestMonitor(POINT at) const override { return nearestOf(monitors, at); }
  POINT cursor() const override { return now; }
  // A layout that gives every scan code the virtual key 0x100 - scan.
  WORD layoutKey(WORD scan) const override { return static_cast<WORD>(0x100 - scan); }
};

// Where Windows puts the cursor for an absolute coordinate on the virtual
// desktop: the inverse of toAbsolute.
LONG fromAbsolute(LONG absolute, LONG origin, LONG size) {
  return origin + static_cast<LONG>(static_cast<int64_t>(absolute) * size / 65536);
}

std::string describe(const INPUT& input) {
  char text[128];
  if (input.type == INPUT_MOUSE) {
    std::snprintf(text, sizeof text, "mouse %ld %ld flags=0x%lx data=%ld", input.mi.dx,
                  input.mi.dy, input.mi.dwFlags, static_cast<long>(static_cast<int32_t>(input.mi.mouseData)));
  } else {
    std::snprintf(text, sizeof text, "key vk=0x%x scan=0x%x flags=0x%lx", input.ki.wVk,
                  input.ki.wScan, input.ki.dwFlags);
  }
  return text;
}

std::vector<std::string> run(const CGEvent& event, const Desktop& desktop) {
  std::vector<INPUT> inputs;
  translate(event, desktop, inputs);
  std::vector<std::string> lines;
  for (const INPUT& input : inputs) lines.push_back(describe(input));
  return lines;
}

CGEvent mouseEvent(CGEventType type, double x, double y, CGMouseButton button = kCGMouseButtonLeft) {
  CGEvent event;
  event.type = type;
  event.location = {x, y};
  event.button = button;
  return event;
}

constexpr DWORD kMove = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;

// The pixel a move lands on, through Windows' own inverse of the scale.
POINT landing(const CGEvent& event, const Desktop& desktop) {
  std::vector<INPUT> inputs;
  translate(event, desktop, inputs);
  EXPECT_EQ(inputs.size(), 1u);
  if (inputs.empty()) return {-1, -1};
  EXPECT_EQ(inputs[0].mi.dwFlags, kMove);
  RECT screen = desktop.virtualScreen();
  return {fromAbsolute(inputs[0].mi.dx, screen.left, screen.right - screen.left),
          fromAbsolute(inputs[0].mi.dy, screen.top, screen.bottom - screen.top)};
}

TEST(Coordinates, EveryPixelMapsBackToItself) {
  for (LONG size : {1, 2, 3, 640, 1024, 1280, 1366, 1920, 2560, 3840, 5120, 7680, 32767}) {
    for (LONG origin : {LONG{0}, LONG{-1920}, -size}) {
      for (LONG pixel = origin; pixel < origin + size; ++pixel) {
        LONG absolute = toAbsolute(pixel, origin, size);
        ASSERT_GE(absolute, 0);
        ASSERT_LE(absolute, 65535);
        ASSERT_EQ(fromAbsolute(absolute, origin, size), pixel)
            << "pixel " << pixel << " of " << size << " from " << origin;
      }
    }
  }
}

TEST(Coordinates, RoundedAndClampedToTheNearestMonitor) {
  struct Case {
    double x, y;
    LONG wantX, wantY;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  FixedDesktop one;
  FixedDesktop two;
  two.monitors.push_back({-1920, 200, 0, 1280});  // left of the main one, lower
  const Case oneMonitor[] = {
      {0, 0, 0, 0},          {1279, 1023, 1279, 1023}, {640, 400, 640, 400},
      {10.4, 10.6, 10, 11},  {2.5, -2.5, 3, 0},        {-50, 5000, 0, 1023},
      {1e300, -1e300, 1279, 0}, {inf, -inf, 1279, 0},  {-inf, inf, 0, 1023},
      {4294967396.0, 100, 1279, 100},  // cut to 32 bits this would be x = 100
      {nan, 300, 100, 300},  {700, nan, 700, 200},     {nan, nan, 100, 200},
  };
  for (const Case& c : oneMonitor) {
    POINT at = landing(mouseEvent(kCGEventMouseMoved, c.x, c.y), one);
    EXPECT_EQ(at.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(at.y, c.wantY) << c.x << "," << c.y;
  }
  const Case twoMonitors[] = {
      {-1920, 200, -1920, 200},   // the left monitor's corner: the desktop's far left
      {-1, 1279, -1, 1279},       // its bottom right
      {-300, 150, -300, 200},     // above it: the gap, nearest the left monitor
      {-1, 100, 0, 100},          // the gap again, nearer the main one
      {500, 1200, 500, 1023},     // below the main one: nearest the main one
      {-5000, -5000, -1920, 200}, // beyond everything, upper left
      {-100, 1030, -100, 1030},
      {nan, 1030, 100, 1023},     // the cursor's x on the main monitor
  };
  for (const Case& c : twoMonitors) {
    POINT at = landing(mouseEvent(kCGEventMouseMoved, c.x, c.y), two);
    EXPECT_EQ(at.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(at.y, c.wantY) << c.x << "," << c.y;
  }
}

TEST(Translate, ButtonsCarryTheirPosition) {
  FixedDesktop desktop;
  LONG x = toAbsolute(10, 0, 1280);
  LONG y = toAbsolute(20, 0, 1024);
  auto mouse = [&](DWORD flags) {
    char text[64];
    std::snprintf(text, sizeof text, "mouse %ld %ld flags=0x%lx data=0", x, y, kMove | flags);
    return std::vector<std::string>{text};
  };
  struct Case {
    CGEventType type;
    CGMouseButton button;
    DWORD flags;
  };
  const Case cases[] = {
      {kCGEventMouseMoved, kCGMouseButtonLeft, 0},
      {kCGEventLeftMouseDragged, kCGMouseButtonLeft, 0},
      {kCGEventRightMouseDragged, kCGMouseButtonRight, 0},
      {kCGEventLeftMouseDown, kCGMouseButtonLeft, MOUSEEVENTF_LEFTDOWN},
      {kCGEventLeftMouseUp, kCGMouseButtonLeft, MOUSEEVENTF_LEFTUP},
      {kCGEventRightMouseDown, kCGMouseButtonRight, MOUSEEVENTF_RIGHTDOWN},
      {kCGEventRightMouseUp, kCGMouseButtonRight, MOUSEEVENTF_RIGHTUP},
      {kCGEventOtherMouseDown, kCGMouseButtonCenter, MOUSEEVENTF_MIDDLEDOWN},
      {kCGEventOtherMouseUp, kCGMouseButtonCenter, MOUSEEVENTF_MIDDLEUP},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(mouseEvent(c.type, 10, 20, c.button), desktop), mouse(c.flags)) << c.type;
}

TEST(Translate, WheelInUnitsOfATwelfthPixelInBoundedChunks) {
  FixedDesktop desktop;
  auto wheel = [&](int32_t pixels) {
    CGEvent event;
    event.type = kCGEventScrollWheel;
    event.wheelCount = 1;
    event.wheel[0] = pixels;
    std::vector<INPUT> inputs;
    translate(event, desktop, inputs);
    std::vector<int32_t> data;
    for (const INPUT& input : inputs) {
      EXPECT_EQ(input.type, static_cast<DWORD>(INPUT_MOUSE));
      EXPECT_EQ(input.mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_WHEEL));
      data.push_back(static_cast<int32_t>(input.mi.mouseData));
    }
    return data;
  };
  using Units = std::vector<int32_t>;
  EXPECT_EQ(wheel(0), Units{});
  EXPECT_EQ(wheel(1), Units{12});
  EXPECT_EQ(wheel(-3), Units{-36});
  EXPECT_EQ(wheel(10), Units{120});  // one notch
  EXPECT_EQ(wheel(2730), Units{32760});
  EXPECT_EQ(wheel(5000), (Units{32760, 27240}));
  EXPECT_EQ(wheel(-5000), (Units{-32760, -27240}));
  // The bound of one command: 500,000 pixels, 6,000,000 units.
  for (int32_t pixels : {500000, std::numeric_limits<int32_t>::max()}) {
    Units units = wheel(pixels);
    ASSERT_EQ(units.size(), 184u) << pixels;
    EXPECT_EQ(units.front(), 32760);
    EXPECT_EQ(units.back(), 6000000 - 183 * 32760);
  }
  Units most = wheel(std::numeric_limits<int32_t>::min());
  ASSERT_EQ(most.size(), 184u);
  EXPECT_EQ(most.back(), -(6000000 - 183 * 32760));
}

TEST(Translate, KeysByScanCodeWithTheirVirtualKey) {
  FixedDesktop desktop;
  struct Case {
    CGKeyCode macos;
    bool down;
    std::vector<std::string> want;
  };
  constexpr DWORD kScan = KEYEVENTF_SCANCODE;
  constexpr DWORD kExt = KEYEVENTF_SCANCODE | KEYEVENTF_EXTENDEDKEY;
  auto key = [](WORD vk, WORD scan, DWORD flags) {
    char text[64];
    std::snprintf(text, sizeof text, "key vk=0x%x scan=0x%x flags=0x%lx", vk, scan, flags);
    return std::vector<std::string>{text};
  };
  const Case cases[] = {
      {0, true, key(0x100 - 0x1E, 0x1E, kScan)},                    // A, from the layout
      {0, false, key(0x100 - 0x1E, 0x1E, kScan | KEYEVENTF_KEYUP)},
      {8, true, key(0x100 - 0x2E, 0x2E, kScan)},                    // C
      {56, true, key(VK_LSHIFT, 0x2A, kScan)},
      {60, true, key(VK_RSHIFT, 0x36, kScan)},
      {59, true, key(VK_LCONTROL, 0x1D, kScan)},
      {62, true, key(VK_RCONTROL, 0x1D, kExt)},
      {58, true, key(VK_LMENU, 0x38, kScan)},
      {61, true, key(VK_RMENU, 0x38, kExt)},
      {55, true, key(VK_LWIN, 0x5B, kExt)},                         // Command
      {54, false, key(VK_RWIN, 0x5C, kExt | KEYEVENTF_KEYUP)},
      {123, true, key(VK_LEFT, 0x4B, kExt)},                        // arrows, not keypad
      {124, true, key(VK_RIGHT, 0x4D, kExt)},
      {125, true, key(VK_DOWN, 0x50, kExt)},
      {126, true, key(VK_UP, 0x48, kExt)},
      {115, true, key(VK_HOME, 0x47, kExt)},
      {117, true, key(VK_DELETE, 0x53, kExt)},
      {114, true, key(VK_INSERT, 0x52, kExt)},
      {89, true, key(VK_NUMPAD7, 0x47, kScan)},                     // keypad 7: a digit
      {76, true, key(VK_RETURN, 0x1C, kExt)},                       // keypad Enter
      {36, true, key(VK_RETURN, 0x1C, kScan)},                      // Return
      {122, true, key(VK_F1, 0x3B, kScan)},
      {105, true, key(VK_F13, 0x64, kScan)},
      {63, true, {}},   // Fn: no such key on a PC keyboard
      {255, true, {}},  // no key at all
  };
  for (const Case& c : cases) {
    CGEvent event;
    event.type = c.down ? kCGEventKeyDown : kCGEventKeyUp;
    event.keycode = c.macos;
    EXPECT_EQ(run(event, desktop), c.want) << c.macos;
  }
}

// Evdev codes 1 to 88 are their own set-1 scan codes, none extended.
TEST(ScanKey, TheMainBlockIsItsOwnScanCode) {
  for (uint16_t evdev = 1; evdev <= 88; ++evdev) {
    auto key = win32::scanKey(evdev);
    if (evdev >= 84 && evdev <= 86 && !key) continue;
    ASSERT_TRUE(key) << evdev;
    EXPECT_EQ(key->scan, evdev);
    EXPECT_EQ(key->extended, evdev == 69) << evdev;  // Num Lock reports as extended
  }
  EXPECT_FALSE(win32::scanKey(0));
  EXPECT_FALSE(win32::scanKey(464));  // Fn
}

}  // namespace
}  // namespace windows
