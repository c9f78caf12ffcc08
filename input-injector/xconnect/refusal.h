// An X server that refuses a client says why in its answer to the setup,
// and libxcb writes that reason straight to standard error. The product,
// the check and input-injector-text open their connections through
// openCapturing() instead, so that the reason is theirs to tell, escaped,
// or keep.
#pragma once

#include <functional>
#include <string>

namespace xconnect {

// Runs `open` (XOpenDisplay, xcb_connect) with standard error pointed into
// a pipe, and returns what it wrote there, its lines joined by spaces; empty
// when it wrote nothing, as when no server answered. The pipe does not
// block: a reason too long for it is cut, never waited on.
std::string openCapturing(const std::function<void()>& open);

// What to say of display `name` refusing the connection with `reason`.
std::string refusedLine(const std::string& name, const std::string& reason);

}  // namespace xconnect
