// The program's link to the platform's event services: the event source and
// the last steps that every event goes through.
#pragma once

// The real framework on macOS, our stand-in elsewhere: chosen in CMake.
#include INJECTOR_CG_H

namespace injector {

// The one event source of the run, made at start-up.
CGEventSourceRef createSource();

// Posts a completed event at the HID event tap and releases it.
void post(CGEventRef event);

// Called before the program blocks on input: whatever was posted must have
// reached the system by then. Backends that batch flush here. This and
// finishPosted differ by platform: defined in standin/cg.cc and macos/cg.cc.
void deliverPosted();

// Called once when the input is over, just before the program ends: what
// was posted must have been handled by the system, not merely sent to it.
void finishPosted();

}  // namespace injector
