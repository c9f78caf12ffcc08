// Posting through KWin's own emulated input (KWin 6.1 and later), which
// KWin hands to any client of its session bus that asks, with no desktop
// entry and no dialog: org.kde.KWin.EIS.RemoteDesktop.connectToEIS, spoken
// through the shared EIS sender (ei/).
#pragma once

#include <memory>

#include "backend/interface.h"
#include "wayland/connection.h"

namespace backend {

// Where the compositor start-up reached is KWin, asks the KWin that owns
// org.kde.KWin on the session bus for an EIS socket with a keyboard and a
// pointer, once it knows that KWin is that compositor. The connection is
// only read, and left as it was. Absent in a build without libei, on
// another compositor, and where KWin has no such interface (before 6.1).
Attempt connectKWinEis(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound);

}  // namespace backend
