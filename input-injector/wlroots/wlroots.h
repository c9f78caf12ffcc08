// Posting through a wlroots compositor's virtual pointer and virtual
// keyboard (sway, Hyprland, river, Wayfire, labwc and others).
#pragma once

#include "linux/backend.h"

namespace backend {

// Connects to the compositor the Wayland library picks (WAYLAND_DISPLAY,
// XDG_RUNTIME_DIR), if it offers both virtual input managers and a seat.
Attempt connectWlroots();

}  // namespace backend
