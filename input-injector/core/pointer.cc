#include "core/pointer.h"

#include <limits>

#include "core/clock.h"
#include "core/numbers.h"

namespace injector {

namespace {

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

// The button and position of a press or release line, updating the last
// position; no value when the button number does not parse.
std::optional<int64_t> readButtonLine(State& state, Words words) {
  auto button = parseInteger<int64_t>(words[1]);
  if (!button) return std::nullopt;
  CGPoint& last = state.last;
  last = {parseReal(words[2]).value_or(last.x), parseReal(words[3]).value_or(last.y)};
  return button;
}

}  // namespace

void mouse(const State& state, CGEventType type, CGPoint position, CGMouseButton button,
           int64_t clicks) {
  CGEventRef event = CGEventCreateMouseEvent(state.source, type, position, button);
  if (!event) return;
  CGEventSetIntegerValueField(event, kCGMouseEventClickState, clicks);
  CGEventSetFlags(event, state.flags);
  post(event);
}

void moveCommand(State& state, Words words) {
  state.last = {parseReal(words[1]).value_or(0), parseReal(words[2]).value_or(0)};
  if (state.down.contains(0)) {
    mouse(state, kCGEventLeftMouseDragged, state.last, kCGMouseButtonLeft);
  } else if (state.down.contains(2)) {
    mouse(state, kCGEventRightMouseDragged, state.last, kCGMouseButtonRight);
  } else {
    mouse(state, kCGEventMouseMoved, state.last, kCGMouseButtonLeft);
  }
}

void pressCommand(State& state, Words words) {
  auto button = readButtonLine(state, words);
  if (!button) return;
  // A NaN interval compares false and so starts a new sequence; a negative
  // one (the clock was set back) continues it.
  double interval = wallClock() - state.lastClick;
  if (interval < kClickWindow) {
    if (state.clickCount < std::numeric_limits<int64_t>::max()) ++state.clickCount;
  } else {
    state.clickCount = 1;
  }
  state.lastClick = wallClock();
  state.down.insert(*button);
  Mapping mapping = mapButton(*button);
  mouse(state, mapping.press, state.last, mapping.button, state.clickCount);
}

void releaseCommand(State& state, Words words) {
  auto button = readButtonLine(state, words);
  if (!button) return;
  state.down.erase(*button);
  Mapping mapping = mapButton(*button);
  mouse(state, mapping.release, state.last, mapping.button, state.clickCount);
}

}  // namespace injector
