#include "standin/cg.h"

#include <type_traits>

#include "standin/sink.h"

// The shape of the platform's types, which the program's code must compile
// against: enumerations of fixed width that no plain integer converts to.
template <class Enum, class Underlying>
constexpr bool kPlatformEnum = std::is_enum_v<Enum> &&
                               std::is_same_v<std::underlying_type_t<Enum>, Underlying> &&
                               !std::is_convertible_v<Underlying, Enum>;
static_assert(kPlatformEnum<CGEventType, uint32_t>);
static_assert(kPlatformEnum<CGMouseButton, uint32_t>);
static_assert(kPlatformEnum<CGEventField, uint32_t>);
static_assert(kPlatformEnum<CGEventTapLocation, uint32_t>);
static_assert(kPlatformEnum<CGEventSourceStateID, int32_t>);
static_assert(kPlatformEnum<CGScrollEventUnit, uint32_t>);
static_assert(std::is_same_v<CGEventFlags, uint64_t>);

// The objects behind the program's opaque pointers. The source carries
// nothing: it only has to be there or not (a null source is passed on like
// any other).
struct StandInEventSource {};
struct StandInEvent : CGEvent {};

namespace {

StandInEventSource theSource;

// The program releases each event before it creates the next, so one
// reusable object serves nearly every event; only an event created while
// that one is still out comes from the heap.
StandInEvent spare;
bool spareInUse = false;

CGEventRef newEvent(CGEventSourceRef source, CGEventType type) {
  if (!sink::mayCreate()) return nullptr;
  CGEventRef event = &spare;
  if (spareInUse) {
    event = new StandInEvent;
  } else {
    spare = StandInEvent{};
    spareInUse = true;
  }
  event->type = type;
  event->source = source;
  return event;
}

}  // namespace

CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID) {
  return sink::open() ? &theSource : nullptr;
}

CGEventRef CGEventCreateMouseEvent(CGEventSourceRef source,
                                   CGEventType mouseType,
                                   CGPoint mouseCursorPosition,
                                   CGMouseButton mouseButton) {
  CGEventRef event = newEvent(source, mouseType);
  if (event) {
    event->location = mouseCursorPosition;
    event->button = mouseButton;
  }
  return event;
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source,
                                      CGKeyCode virtualKey, bool keyDown) {
  CGEventRef event =
      newEvent(source, keyDown ? kCGEventKeyDown : kCGEventKeyUp);
  if (event) event->keycode = virtualKey;
  return event;
}

CGEventRef CGEventCreateScrollWheelEvent2(CGEventSourceRef source,
                                          CGScrollEventUnit units,
                                          uint32_t wheelCount, int32_t wheel1,
                                          int32_t wheel2, int32_t wheel3) {
  CGEventRef event = newEvent(source, kCGEventScrollWheel);
  if (event) {
    event->unit = units;
    event->wheelCount = wheelCount;
    event->wheel[0] = wheel1;
    event->wheel[1] = wheel2;
    event->wheel[2] = wheel3;
  }
  return event;
}

void CGEventSetIntegerValueField(CGEventRef event, CGEventField field,
                                 int64_t value) {
  if (field == kCGMouseEventClickState) event->clickState = value;
}

void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
  event->flags = flags;
}

void CGEventPost(CGEventTapLocation, CGEventRef event) { sink::post(*event); }

void CFRelease(CFTypeRef cf) {
  // Only events are ever released by the program.
  auto event = static_cast<CGEventRef>(const_cast<void*>(cf));
  sink::release(*event);
  if (event == &spare) {
    spareInUse = false;
  } else {
    delete event;
  }
}

namespace injector {

void deliverPosted() { sink::flush(); }

void finishPosted() {
  sink::flush();
  sink::finish();
}

}  // namespace injector
