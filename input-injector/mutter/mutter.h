// Posting through mutter's remote desktop interface on the session bus
// (GNOME on Wayland).
#pragma once

#include "linux/backend.h"

namespace backend {

// Where a Wayland compositor answered (WAYLAND_DISPLAY, XDG_RUNTIME_DIR),
// takes its outputs and opens a remote desktop session of the mutter on the
// session bus, with one screen cast stream per output.
Attempt connectMutter();

}  // namespace backend
