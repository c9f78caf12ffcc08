#include "core/event_services.h"

namespace injector {

CGEventSourceRef src = nullptr;

void createSource() { src = CGEventSourceCreate(kCGEventSourceStateHIDSystemState); }

void post(CGEventRef event) {
  CGEventPost(kCGHIDEventTap, event);
  CFRelease(event);
}

}  // namespace injector
