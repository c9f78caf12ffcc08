// The keymap of a seat's keyboard, for the wlroots backend's virtual
// keyboard and for input-injector-text, which types in the same layout.
#pragma once

#include <string>

#include "wayland/connection.h"

struct wl_seat;

namespace wayland {

// The keymap of the seat's keyboard, as its text with the terminating NUL,
// for a seat that has a keyboard; empty if it tells none. One round trip,
// by `bound`.
std::string seatKeymap(Connection& connection, wl_seat* seat, const backend::Deadline& bound);

}  // namespace wayland
