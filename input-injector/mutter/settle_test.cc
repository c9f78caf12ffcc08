// The settle at the end of the input waits out what is left of mutter's
// quiet time, and no wait ends past the limit, whatever idle time an idle
// monitor tells (a careless one tells 2^63 ms, or 2^64 - 1) and when it
// tells none.
#include "mutter/settle.h"

#include <gtest/gtest.h>

#include "testing/mutter/fake_mutter.h"
#include "testing/process.h"
#include "testing/wayland/fake_compositor.h"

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

// The product on a remote desktop of the test's own, whose idle monitor
// never answers or tells 2^63 ms: the end of the input stops the session
// within the settle's second (and the start-up's few milliseconds), where
// it hung or took the call's ten seconds. A bound on hanging, not a timing.
TEST(Settle, AnIdleMonitorThatDoesNotAnswerOrOverflowsHoldsTheEndNoLonger) {
  for (const char* mode : {"idle-silent", "idle-huge"}) {
    SCOPED_TRACE(mode);
    wayland_testing::FakeCompositor compositor("bare");
    mutter_testing::FakeMutter mutter(mode);
    process_testing::Child product(
        PRODUCT_PATH, process_testing::plus({"WAYLAND_SOCKET", "DISPLAY"},
                                            process_testing::plus(compositor.clientEnvironment(),
                                                                  {"DBUS_SESSION_BUS_ADDRESS=" + mutter.busAddress()})));
    auto outcome = product.finish(30000);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out + outcome.err, "");
    EXPECT_LT(outcome.seconds, 5);
    EXPECT_TRUE(mutter.stopped(1000)) << "the session was not stopped";
  }
}

}  // namespace
