// The program's link to the platform's event services: the event source and
// the last steps that every event goes through.
#pragma once

// The CoreGraphics face below the program: the real framework on macOS
// (macos/cg.h), our stand-in elsewhere (standin/cg.h). Its library, which
// the core links, names the header to the code by INJECTOR_CG_H.
#include INJECTOR_CG_H

namespace injector {

// The one event source of the run, made at start-up.
CGEventSourceRef createSource();

// Posts a completed event at the HID event tap and releases it.
void post(CGEventRef event);

// deliverPosted() and finishPosted(), which differ by platform, are the
// face's own: declared in its header beside the framework's calls.

}  // namespace injector
