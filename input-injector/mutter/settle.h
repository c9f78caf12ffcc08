// How long the end of the input still waits for mutter to settle, from the
// idle time its IdleMonitor tells: it must have received no input for
// kSettled (two frames at 60 Hz and some, so that its stage has delivered
// what it held for the next frame), and the wait ends by a limit in any
// case, since a user's own input may keep mutter busy.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace mutter {

inline constexpr auto kSettled = std::chrono::milliseconds(40);
inline constexpr auto kSettleLimit = std::chrono::seconds(1);

// The wait before the idle time is asked again, or none when mutter has
// settled or the wait would end past `by`. Any idle time mutter tells is
// taken, up to 2^64 - 1 ms.
inline std::optional<std::chrono::milliseconds> settleWait(std::uint64_t idleMs,
                                                           std::chrono::steady_clock::time_point now,
                                                           std::chrono::steady_clock::time_point by) {
  if (idleMs >= static_cast<std::uint64_t>(kSettled.count())) return std::nullopt;
  auto wait = kSettled - std::chrono::milliseconds(static_cast<std::int64_t>(idleMs));
  if (now + wait > by) return std::nullopt;
  return wait;
}

}  // namespace mutter
