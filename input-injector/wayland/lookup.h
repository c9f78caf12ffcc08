// Where the Wayland client library looks for a compositor, for the reason
// when none answers there.
#pragma once

#include <memory>

#include "linux/backend.h"
#include "wayland/connection.h"

namespace wayland {

// Fills a failed attempt: configured when the environment named a
// compositor (WAYLAND_DISPLAY, WAYLAND_SOCKET), the socket looked at, and
// why nothing was reached there. Reads the variables as the library does.
void unreached(backend::Attempt& attempt);

// The compositor the library reaches, for a Wayland backend's attempt: it
// is then configured, with the compositor's socket; or null, with the
// attempt filled as unreached().
std::unique_ptr<Connection> reach(backend::Attempt& attempt);

}  // namespace wayland
