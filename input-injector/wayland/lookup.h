// Where the Wayland client library looks for a compositor, for the reason
// when none answers there.
#pragma once

#include "backend.h"

namespace wayland {

// Fills a failed attempt: configured when the environment named a
// compositor (WAYLAND_DISPLAY, WAYLAND_SOCKET), the socket looked at, and
// why nothing was reached there. Reads the variables as the library does.
void unreached(backend::Attempt& attempt);

}  // namespace wayland
