// The one connection to the compositor that start-up makes for every
// Wayland backend, and where the Wayland client library looks for one, for
// the reason when none answers.
#pragma once

#include <memory>
#include <string>

#include "backend/interface.h"
#include "wayland/connection.h"

namespace wayland {

// A Wayland backend's way of connecting, on the compositor start-up reached
// (null when none answers): it takes the connection when it connects, and
// otherwise leaves it as it found it, with what it bound unbound again. Its
// round trips (and mutter's session bus) end by `bound`, the compositor's
// share of start-up; one that runs out leaves the connection silent().
// Never prints.
using Connect = backend::Attempt (*)(std::unique_ptr<Connection>& compositor, const backend::Deadline& bound);

// Why no compositor answers where the library looks, reading the variables
// as the library does: refused when the environment named one
// (WAYLAND_DISPLAY, WAYLAND_SOCKET), else absent. `socket` is set to where
// it looked.
backend::Outcome unreached(std::string& socket);

// A Wayland backend's attempt by this name, begun on the compositor
// start-up reached: with the compositor's socket; or, when none answered
// (null), with the socket and outcome that unreached() gives.
backend::Attempt reach(const std::unique_ptr<Connection>& compositor, std::string name);

}  // namespace wayland
