// The settle at the end of the input waits out what is left of mutter's
// quiet time, and no wait ends past the limit, whatever idle time an idle
// monitor tells (a careless one tells 2^63 ms, or 2^64 - 1).
#include "mutter/settle.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using namespace mutter;

TEST(Settle, WaitsOutTheQuietTimeWithinTheLimit) {
  const auto now = std::chrono::steady_clock::now();
  const auto by = now + kSettleLimit;
  struct Case {
    std::uint64_t idleMs;
    std::chrono::steady_clock::time_point by;
    std::optional<milliseconds> wait;
  };
  const Case cases[] = {
      {0, by, kSettled},
      {39, by, milliseconds(1)},
      {40, by, std::nullopt},
      {uint64_t{1} << 31, by, std::nullopt},
      {uint64_t{1} << 63, by, std::nullopt},
      {~uint64_t{0}, by, std::nullopt},
      {10, now + milliseconds(29), std::nullopt},  // the wait would end past the limit
      {10, now + milliseconds(30), milliseconds(30)},
  };
  for (const Case& c : cases) EXPECT_EQ(settleWait(c.idleMs, now, c.by), c.wait) << c.idleMs << " ms idle";
}

}  // namespace
