// Our stand-in for the slice of CoreGraphics event services that the program
// calls, for every build that does not link the real framework: the Linux
// product, the trace build and the tests. Names, types, constants and
// signatures are the platform's; the event object and what posting does are
// ours. Posting hands the finished event to the sink linked in (sink.h).
#pragma once

#include <cstdint>

using CGFloat = double;

struct CGPoint {
  CGFloat x;
  CGFloat y;
};

using CGEventType = uint32_t;
inline constexpr CGEventType kCGEventLeftMouseDown = 1;
inline constexpr CGEventType kCGEventLeftMouseUp = 2;
inline constexpr CGEventType kCGEventRightMouseDown = 3;
inline constexpr CGEventType kCGEventRightMouseUp = 4;
inline constexpr CGEventType kCGEventMouseMoved = 5;
inline constexpr CGEventType kCGEventLeftMouseDragged = 6;
inline constexpr CGEventType kCGEventRightMouseDragged = 7;
inline constexpr CGEventType kCGEventKeyDown = 10;
inline constexpr CGEventType kCGEventKeyUp = 11;
inline constexpr CGEventType kCGEventScrollWheel = 22;
inline constexpr CGEventType kCGEventOtherMouseDown = 25;
inline constexpr CGEventType kCGEventOtherMouseUp = 26;

using CGMouseButton = uint32_t;
inline constexpr CGMouseButton kCGMouseButtonLeft = 0;
inline constexpr CGMouseButton kCGMouseButtonRight = 1;
inline constexpr CGMouseButton kCGMouseButtonCenter = 2;

using CGEventFlags = uint64_t;
inline constexpr CGEventFlags kCGEventFlagMaskAlphaShift = 0x10000;
inline constexpr CGEventFlags kCGEventFlagMaskShift = 0x20000;
inline constexpr CGEventFlags kCGEventFlagMaskControl = 0x40000;
inline constexpr CGEventFlags kCGEventFlagMaskAlternate = 0x80000;
inline constexpr CGEventFlags kCGEventFlagMaskCommand = 0x100000;

using CGEventField = uint32_t;
inline constexpr CGEventField kCGMouseEventClickState = 1;

using CGEventTapLocation = uint32_t;
inline constexpr CGEventTapLocation kCGHIDEventTap = 0;

using CGEventSourceStateID = int32_t;
inline constexpr CGEventSourceStateID kCGEventSourceStateHIDSystemState = 1;

using CGScrollEventUnit = uint32_t;
inline constexpr CGScrollEventUnit kCGScrollEventUnitPixel = 0;

using CGKeyCode = uint16_t;

// The one event source of a run. Carries nothing: it only has to be there
// or not (a null source is passed on like any other).
struct CGEventSource {};
using CGEventSourceRef = CGEventSource*;

// One event as it is built and posted. Fields that an event's kind does not
// use keep their zero values; flags stay 0 unless CGEventSetFlags sets them.
struct CGEvent {
  CGEventType type = 0;
  CGEventSourceRef source = nullptr;
  CGPoint location{0, 0};        // mouse
  CGMouseButton button = 0;      // mouse
  int64_t clickState = 0;        // mouse, kCGMouseEventClickState
  CGEventFlags flags = 0;        // mouse and key
  CGKeyCode keycode = 0;         // key
  CGScrollEventUnit unit = 0;    // wheel
  uint32_t wheelCount = 0;       // wheel
  int32_t wheel[3] = {0, 0, 0};  // wheel
};
using CGEventRef = CGEvent*;

using CFTypeRef = const void*;

CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID stateID);
CGEventRef CGEventCreateMouseEvent(CGEventSourceRef source,
                                   CGEventType mouseType,
                                   CGPoint mouseCursorPosition,
                                   CGMouseButton mouseButton);
CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source,
                                      CGKeyCode virtualKey, bool keyDown);
CGEventRef CGEventCreateScrollWheelEvent2(CGEventSourceRef source,
                                          CGScrollEventUnit units,
                                          uint32_t wheelCount, int32_t wheel1,
                                          int32_t wheel2, int32_t wheel3);
void CGEventSetIntegerValueField(CGEventRef event, CGEventField field,
                                 int64_t value);
void CGEventSetFlags(CGEventRef event, CGEventFlags flags);
void CGEventPost(CGEventTapLocation tap, CGEventRef event);
// Only events are ever released by the program.
void CFRelease(CFTypeRef cf);
