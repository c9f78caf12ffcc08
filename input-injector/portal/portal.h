// The RemoteDesktop portal backend: a session of the desktop's portal that
// the person agreed to once (the restore token keeps the grant), and its
// emulated input through the shared EIS sender (ei/). It reaches the
// desktop from inside a sandbox (Flatpak, Snap, a filtered session bus),
// and from a plain host where the desktop's own ways are closed to it.
#pragma once

#include <string>

#include "backend/deadline.h"
#include "backend/interface.h"

namespace portal {

// What the product asks: whether start-up may show the desktop's dialog
// and wait for the answer. The check passes false, unless told to ask now:
// it then only tells whether the next run will ask.
using Connect = backend::Attempt (*)(const backend::Deadline& bound, bool mayAsk);

// The attempt: absent without the portal's RemoteDesktop on the session
// bus; refused, with why, when it offers no keyboard and pointer or no
// ConnectToEIS, when the person refuses, nobody answers within kConsent
// (session.h), or the grant lacks keyboard or pointer. Without `mayAsk`,
// connected with no backend, and the consent it would need.
backend::Attempt connectPortal(const backend::Deadline& bound, bool mayAsk);

// Whether the program runs in a sandbox, and how that shows: a Flatpak
// (/.flatpak-info), a Snap (its environment), or a session bus that shows
// the portal and hides both mutter's and KWin's names, as a filtering
// proxy does; empty outside one. The bus is asked, by `bound`, only where
// a Wayland compositor is named.
std::string sandboxed(const backend::Deadline& bound);

}  // namespace portal
