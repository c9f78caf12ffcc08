#include "cg.h"

#include "event_services.h"
#include "sink.h"

namespace {

CGEventSource theSource;

// The program releases each event before it creates the next, so one
// reusable object serves nearly every event; only an event created while
// that one is still out comes from the heap.
CGEvent spare;
bool spareInUse = false;

CGEventRef newEvent(CGEventSourceRef source, CGEventType type) {
  if (!sink::mayCreate()) return nullptr;
  CGEventRef event = &spare;
  if (spareInUse) {
    event = new CGEvent;
  } else {
    spare = CGEvent{};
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
  auto event = static_cast<CGEventRef>(const_cast<void*>(cf));
  sink::release(*event);
  if (event == &spare) {
    spareInUse = false;
  } else {
    delete event;
  }
}

void deliverPosted() { sink::flush(); }

void finishPosted() {
  sink::flush();
  sink::finish();
}
