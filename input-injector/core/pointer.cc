#include "core/pointer.h"

#include <limits>

#include "core/clock.h"
#include "core/key.h"
#include "core/numbers.h"

namespace injector {

CGPoint last{0, 0};
std::set<int64_t> down;
double lastClick = 0;
int64_t clickCount = 1;

namespace {

// Long before any real clock reading (about the year 1), and finite, so
// that every interval from it is an ordinary number far above the window.
constexpr double kDistantPast = -62135596800.0;

struct Mapping {
  CGEventType press;
  CGEventType release;
  CGMouseButton button;
};

// Our numbering is 0 left, 1 middle, 2 right; the platform's swaps 1 and 2.
Mapping mapButton(int64_t number) {
  switch (number) {
    case 1: return {kCGEventOtherMouseDown, kCGEventOtherMouseUp, kCGMouseButtonCenter};
    case 2: return {kCGEventRightMouseDown, kCGEventRightMouseUp, kCGMouseButtonRight};
    default: return {kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGMouseButtonLeft};
  }
}

// The button and position of a press or release line, updating `last`; no
// value when the button number does not parse.
std::optional<int64_t> readButtonLine(Words words) {
  auto button = parseInteger<int64_t>(words[1]);
  if (!button) return std::nullopt;
  last = {parseReal(words[2]).value_or(last.x), parseReal(words[3]).value_or(last.y)};
  return button;
}

}  // namespace

void resetPointer() {
  last = {0, 0};
  down.clear();
  lastClick = kDistantPast;
  clickCount = 1;
}

void mouse(CGEventType type, CGPoint position, CGMouseButton button, int64_t clicks) {
  CGEventRef event = CGEventCreateMouseEvent(src, type, position, button);
  if (!event) return;
  CGEventSetIntegerValueField(event, kCGMouseEventClickState, clicks);
  CGEventSetFlags(event, flags);
  post(event);
}

void moveCommand(Words words) {
  last = {parseReal(words[1]).value_or(0), parseReal(words[2]).value_or(0)};
  if (down.contains(0)) {
    mouse(kCGEventLeftMouseDragged, last, kCGMouseButtonLeft);
  } else if (down.contains(2)) {
    mouse(kCGEventRightMouseDragged, last, kCGMouseButtonRight);
  } else {
    mouse(kCGEventMouseMoved, last, kCGMouseButtonLeft);
  }
}

void pressCommand(Words words) {
  auto button = readButtonLine(words);
  if (!button) return;
  // A NaN interval compares false and so starts a new sequence; a negative
  // one (the clock was set back) continues it.
  double interval = wallClock() - lastClick;
  if (interval < kClickWindow) {
    if (clickCount < std::numeric_limits<int64_t>::max()) ++clickCount;
  } else {
    clickCount = 1;
  }
  lastClick = wallClock();
  down.insert(*button);
  Mapping mapping = mapButton(*button);
  mouse(mapping.press, last, mapping.button, clickCount);
}

void releaseCommand(Words words) {
  auto button = readButtonLine(words);
  if (!button) return;
  down.erase(*button);
  Mapping mapping = mapButton(*button);
  mouse(mapping.release, last, mapping.button, clickCount);
}

}  // namespace injector
