// Posting through a wlroots compositor's virtual pointer and virtual
// keyboard (sway, Hyprland, river, Wayfire, labwc and others).
#pragma once

#include <memory>

#include "backend/interface.h"
#include "wayland/connection.h"

namespace backend {

// Connects through the compositor start-up reached (wayland/lookup.h), if
// it offers both virtual input managers and a seat.
Attempt connectWlroots(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound);

}  // namespace backend
