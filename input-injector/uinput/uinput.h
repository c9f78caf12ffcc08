// Posting through a virtual device of the kernel's uinput, which the
// compositor's libinput (or the console) reads like hardware: for
// compositors without an input protocol of their own (cage, gamescope,
// weston), and for machines without any display.
#pragma once

#include <memory>

#include "backend/interface.h"
#include "wayland/connection.h"

namespace backend {

// Tried after the Wayland protocols: only when a compositor answered at
// start-up (wayland/lookup.h), which then offered none of them. Its layout,
// read on that connection, maps the pointer.
Attempt connectUinputUnderWayland(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound);

// Tried last: only when no compositor answered (and X did not connect). The
// first connected DRM display, or 1920x1080, maps the pointer.
Attempt connectUinputWithoutDisplay(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound);

}  // namespace backend
