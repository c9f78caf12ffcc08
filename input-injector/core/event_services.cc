#include "core/event_services.h"

namespace injector {

CGEventSourceRef createSource() { return CGEventSourceCreate(kCGEventSourceStateHIDSystemState); }

void post(CGEventRef event) {
  CGEventPost(kCGHIDEventTap, event);
  CFRelease(event);
}

}  // namespace injector
