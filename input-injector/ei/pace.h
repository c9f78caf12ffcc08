// How fast a stream may reach mutter, either way. mutter pings the window
// that input goes to, and takes it for hung once more than 400 events reach
// it before the answer has been handled: the pointer leaves the window,
// nothing more arrives there, and GNOME Shell offers to close it. Handling
// a stream of events, mutter handles no window's answer. So every kBurst
// events that came faster than kSpan, the sender waits until mutter has
// handled them and then leaves it kBreak to itself. A host that waits for
// each line's effect is slower than that, and never meets the break.
#pragma once

#include <chrono>

namespace eis {

inline constexpr int kBurst = 64;
inline constexpr auto kSpan = std::chrono::milliseconds(5);
inline constexpr auto kBreak = std::chrono::milliseconds(2);

class Pace {
 public:
  using Clock = std::chrono::steady_clock;

  // One more event, sent at `now`: true when mutter is due its break.
  bool due(Clock::time_point now) {
    // A pause as long as the break is one.
    if (count_ == 0 || now - last_ >= kBreak) {
      count_ = 0;
      start_ = now;
    }
    last_ = now;
    if (++count_ < kBurst) return false;
    count_ = 0;
    return now - start_ < kSpan;
  }

 private:
  int count_ = 0;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace eis
