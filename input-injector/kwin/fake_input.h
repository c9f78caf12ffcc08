// Posting through KWin's fake input protocol (KDE Plasma on Wayland).
#pragma once

#include <memory>

#include "backend/interface.h"
#include "wayland/connection.h"

namespace backend {

// Takes the org_kde_kwin_fake_input of the compositor start-up reached
// (wayland/lookup.h). KWin offers that global only to an executable whose
// desktop entry asks for it (X-KDE-Wayland-Interfaces).
Attempt connectKWinFakeInput(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound);

// Whether the compositor is KWin, from the globals that KWin offers every
// client and the wlroots compositors do not.
bool isKWin(const wayland::Connection& connection);

}  // namespace backend
