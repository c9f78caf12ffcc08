// Posting to an X display through the XTest extension (Xorg, Xwayland, Xvfb).
#pragma once

#include "linux/backend.h"

namespace backend {

// Connects to the display the X library picks (DISPLAY).
Attempt connectXTest();

}  // namespace backend
