// Posting through a virtual device of the kernel's uinput, which the
// compositor's libinput (or the console) reads like hardware: for
// compositors without an input protocol of their own (cage, gamescope,
// weston), and for machines without any display.
#pragma once

#include "linux/backend.h"

namespace backend {

// Tried after the Wayland protocols: only when a compositor answers, which
// then offered none of them. Its layout maps the pointer.
Attempt connectUinputUnderWayland();

// Tried last: only when no compositor answers (and X did not connect). The
// first connected DRM display, or 1920x1080, maps the pointer.
Attempt connectUinputWithoutDisplay();

}  // namespace backend
