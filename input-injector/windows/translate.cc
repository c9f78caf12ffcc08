#include "windows/translate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/wheel_units.h"
#include "geometry/box.h"
#include "standin/kind.h"
#include "keycodes/evdev.h"
#include "win32/keys.h"

namespace windows {

namespace {

// Beyond any desktop, and small enough that arithmetic on it cannot overflow.
constexpr double kFar = 1 << 30;

INPUT mouseInput(DWORD flags, LONG dx, LONG dy, DWORD data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  return input;
}

// The button flag of a mouse event, 0 for a move.
DWORD buttonFlag(const CGEvent& event) {
  sink::Kind kind = sink::kindOf(event.type);
  if (kind != sink::Kind::press && kind != sink::Kind::release) return 0;
  bool press = kind == sink::Kind::press;
  switch (event.button) {
    case kCGMouseButtonRight: return press ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    case kCGMouseButtonCenter: return press ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
    default: return press ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  }
}

// Every mouse event moves to its point first, in the same record, so that a
// press or release never lands where the cursor happened to be.
void pointer(const CGEvent& event, const Desktop& desktop, std::vector<INPUT>& out) {
  POINT now{0, 0};
  if (std::isnan(event.location.x) || std::isnan(event.location.y)) now = desktop.cursor();
  POINT at{toPixel(event.location.x, now.x), toPixel(event.location.y, now.y)};
  // Clamped to the nearest monitor: a point in a gap between monitors, or
  // off the desktop, would otherwise leave the cursor where Windows puts it.
  RECT monitor = desktop.nearestMonitor(at);
  at.x = std::clamp(at.x, monitor.left, std::max(monitor.left, monitor.right - 1));
  at.y = std::clamp(at.y, monitor.top, std::max(monitor.top, monitor.bottom - 1));
  RECT screen = desktop.virtualScreen();
  out.push_back(mouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK |
                               buttonFlag(event),
                           toAbsolute(at.x, screen.left, screen.right - screen.left),
                           toAbsolute(at.y, screen.top, screen.bottom - screen.top)));
}

void key(const CGEvent& event, const Desktop& desktop, std::vector<INPUT>& out) {
  auto key = win32::scanKey(keys::evdevCode(event.keycode));
  if (!key) return;
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = key->scan;
  // Windows itself goes by the scan code; Wine needs the virtual key too.
  input.ki.wVk = key->vk ? key->vk : desktop.layoutKey(key->scan);
  input.ki.dwFlags = KEYEVENTF_SCANCODE;
  if (key->extended) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  if (event.type == kCGEventKeyUp) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  out.push_back(input);
}

// The wheel delta in pixels as wheel units, split into records that
// mouseData can hold. Positive scrolls up (away from the user), as on X.
void wheel(const CGEvent& event, std::vector<INPUT>& out) {
  int64_t units = injector::wheel::boundedPixels(event.wheel[0]) * injector::wheel::kHiResPerPixel;
  while (units != 0) {
    int64_t chunk = std::clamp<int64_t>(units, -kMaxWheelUnitsPerInput, kMaxWheelUnitsPerInput);
    units -= chunk;
    out.push_back(mouseInput(MOUSEEVENTF_WHEEL, 0, 0,
                             static_cast<DWORD>(static_cast<int32_t>(chunk))));
  }
}

}  // namespace

RECT nearestOf(const std::vector<RECT>& monitors, POINT at) {
  RECT best = monitors.front();
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const RECT& m : monitors) {
    double dx = at.x < m.left ? m.left - at.x : at.x >= m.right ? at.x - m.right + 1.0 : 0;
    double dy = at.y < m.top ? m.top - at.y : at.y >= m.bottom ? at.y - m.bottom + 1.0 : 0;
    double distance = std::hypot(dx, dy);
    if (distance < bestDistance) {
      best = m;
      bestDistance = distance;
    }
  }
  return best;
}

RECT unionOf(const std::vector<RECT>& monitors) {
  std::vector<geometry::Box> boxes;
  for (const RECT& m : monitors) boxes.push_back({m.left, m.top, m.right - m.left, m.bottom - m.top});
  geometry::Box all = geometry::boundingBox(boxes);
  return {static_cast<LONG>(all.x), static_cast<LONG>(all.y), static_cast<LONG>(all.x + all.width),
          static_cast<LONG>(all.y + all.height)};
}

LONG toPixel(double value, LONG current) {
  if (std::isnan(value)) return current;
  if (value <= -kFar) return static_cast<LONG>(-kFar);
  if (value >= kFar) return static_cast<LONG>(kFar);
  return static_cast<LONG>(std::lround(value));
}

LONG toAbsolute(LONG pixel, LONG origin, LONG size) {
  if (size <= 0) return 0;
  return static_cast<LONG>(((static_cast<int64_t>(pixel) - origin) * 65536 + 32768) / size);
}

void translate(const CGEvent& event, const Desktop& desktop, std::vector<INPUT>& out) {
  switch (sink::kindOf(event.type)) {
    case sink::Kind::move:
    case sink::Kind::press:
    case sink::Kind::release:
      pointer(event, desktop, out);
      break;
    case sink::Kind::key:
      key(event, desktop, out);
      break;
    case sink::Kind::wheel:
      wheel(event, out);
      break;
    case sink::Kind::other:
      break;
  }
}

}  // namespace windows
