// The monitors of an X screen, as RandR lists them, for input-injector-check
// alone: the product never asks, so it neither links RandR nor pays for the
// round trips.
#pragma once

#include <string>
#include <vector>

#include "geometry/box.h"

namespace x11 {

// The monitors of the screen that the display name picks, in that screen's
// pixels; empty when the server has no RandR 1.5 or cannot be reached.
// Opens a connection of its own and prints nothing.
std::vector<geometry::Output> monitors(const std::string& display);

}  // namespace x11
