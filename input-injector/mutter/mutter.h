// Posting through mutter's remote desktop interface on the session bus
// (GNOME on Wayland).
#pragma once

#include <memory>

#include "backend/interface.h"
#include "wayland/connection.h"

namespace backend {

// Where the compositor start-up reached (wayland/lookup.h) answered, takes
// its outputs and opens a remote desktop session of the mutter on the
// session bus, with one screen cast stream per output. The connection is
// only read: the session goes over the bus.
Attempt connectMutter(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound);

}  // namespace backend
