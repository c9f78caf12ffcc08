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

// The enumerations are distinct types with fixed underlying types, as the
// platform declares them for C++: a plain integer does not convert to one,
// so a mistake in their use fails here as it would against the framework.
enum CGEventType : uint32_t {
  kCGEventLeftMouseDown = 1,
  kCGEventLeftMouseUp = 2,
  kCGEventRightMouseDown = 3,
  kCGEventRightMouseUp = 4,
  kCGEventMouseMoved = 5,
  kCGEventLeftMouseDragged = 6,
  kCGEventRightMouseDragged = 7,
  kCGEventKeyDown = 10,
  kCGEventKeyUp = 11,
  kCGEventScrollWheel = 22,
  kCGEventOtherMouseDown = 25,
  kCGEventOtherMouseUp = 26,
};

enum CGMouseButton : uint32_t {
  kCGMouseButtonLeft = 0,
  kCGMouseButtonRight = 1,
  kCGMouseButtonCenter = 2,
};

// A plain 64-bit mask; its masks are constants of an unnamed enumeration.
using CGEventFlags = uint64_t;
enum : CGEventFlags {
  kCGEventFlagMaskAlphaShift = 0x10000,
  kCGEventFlagMaskShift = 0x20000,
  kCGEventFlagMaskControl = 0x40000,
  kCGEventFlagMaskAlternate = 0x80000,
  kCGEventFlagMaskCommand = 0x100000,
};

enum CGEventField : uint32_t {
  kCGMouseEventClickState = 1,
};

enum CGEventTapLocation : uint32_t {
  kCGHIDEventTap = 0,
};

enum CGEventSourceStateID : int32_t {
  kCGEventSourceStateHIDSystemState = 1,
};

enum CGScrollEventUnit : uint32_t {
  kCGScrollEventUnitPixel = 0,
};

using CGKeyCode = uint16_t;

// The program holds events and the source only through these pointers to
// types it never sees, as with the framework; only the stand-in's own files
// (cg.cc) complete them.
struct StandInEventSource;
using CGEventSourceRef = StandInEventSource*;
struct StandInEvent;
using CGEventRef = StandInEvent*;

// What the stand-in keeps of one event as it is built and posted, and what
// the sinks receive; not a platform type. Fields that an event's kind does
// not use keep their zero values; flags stay 0 unless CGEventSetFlags sets
// them.
struct CGEvent {
  CGEventType type{};
  CGEventSourceRef source = nullptr;
  CGPoint location{0, 0};        // mouse
  CGMouseButton button{};        // mouse
  int64_t clickState = 0;        // mouse, kCGMouseEventClickState
  CGEventFlags flags = 0;        // mouse and key
  CGKeyCode keycode = 0;         // key
  CGScrollEventUnit unit{};      // wheel
  uint32_t wheelCount = 0;       // wheel
  int32_t wheel[3] = {0, 0, 0};  // wheel
};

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

namespace injector {

// Called before the program blocks on input: whatever was posted must have
// reached the system by then. Backends that batch flush here.
void deliverPosted();

// Called once when the input is over, just before the program ends: what
// was posted must have been handled by the system, not merely sent to it.
void finishPosted();

}  // namespace injector
