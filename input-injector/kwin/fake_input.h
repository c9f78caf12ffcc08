// Posting through KWin's fake input protocol (KDE Plasma on Wayland).
#pragma once

#include "linux/backend.h"

namespace backend {

// Connects to the compositor that the client library picks (WAYLAND_DISPLAY)
// and takes its org_kde_kwin_fake_input. KWin offers that global only to an
// executable whose desktop entry asks for it (X-KDE-Wayland-Interfaces).
Attempt connectKWinFakeInput();

}  // namespace backend
