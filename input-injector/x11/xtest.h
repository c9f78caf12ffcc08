// Posting to an X display through the XTest extension (Xorg, Xwayland, Xvfb).
#pragma once

#include "backend/interface.h"

namespace backend {

// Connects to the display the X library picks (DISPLAY); a server that has
// not answered by `bound` is refused.
Attempt connectXTest(const Deadline& bound);

}  // namespace backend
