// How fast a stream may reach mutter, either way. mutter pings the window
// that input goes to, and takes it for hung once more than 400 events reach
// it before the answer has been handled: the pointer leaves the window,
// nothing more arrives there, and GNOME Shell offers to close it. Handling
// a stream of events, mutter handles no window's answer. So while the input
// comes faster than it is posted, every kBurst events wait until mutter has
// handled them and then leave it kBreak to itself; a host that waits for
// its lines never meets the break.
#pragma once

#include <chrono>

namespace mutter {

inline constexpr int kBurst = 64;
inline constexpr auto kBreak = std::chrono::milliseconds(2);

}  // namespace mutter
