// The mutter backend when mutter or its bus stalls mid-stream for longer
// than any time-out, with the bus connection open: the product waits, its
// input backs up, and nothing is lost once they go on. Slow by nature: each
// stall lasts 12 seconds (ctest's label "slow").
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "testing/mutter/launch.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/product_expect.h"

namespace {

using mutter_testing::Mutter;
// The Wayland rig: its compositors, observer and product, and what every
// Wayland backend's tests expect.
using namespace wayland_testing;
using Lines = std::vector<std::string>;

// Longer than every time-out the product has had for a call.
constexpr auto kStall = std::chrono::seconds(12);

// What stalls: how to stop it and let it go on.
struct Stalled {
  const char* name;
  void (Mutter::*pause)();
  void (Mutter::*resume)();
};

// Its name, in the test's name.
void PrintTo(const Stalled& stalled, std::ostream* out) { *out << stalled.name; }

class MutterStall : public ::testing::TestWithParam<Stalled> {};

TEST_P(MutterStall, TheRestArrivesWhenItGoesOn) {
  Mutter mutter;
  Observer observer(mutter.compositor());
  Product product(PRODUCT_PATH, mutter.compositor(), observer,
                  {"DBUS_SESSION_BUS_ADDRESS=" + mutter.busAddress(), "DISPLAY"});
  // mutter's keyboard appears at its first key, which nobody sees.
  product.write(kFence);
  observer.drain(500);
  product.write("M 10 10\n" + std::string(kFence));
  ASSERT_FALSE(observer.until("key 59 0").empty());

  (mutter.*GetParam().pause)();
  // More calls than wait unanswered, so that one waits for its reply
  // through the stall.
  std::string stream;
  for (int i = 0; i < 100; ++i) stream += "M " + std::to_string(20 + i) + " 7\n";
  stream += "D 0 300 300\nU 0 300 300\nK 0 1\nK 0 0\n";
  product.write(stream + kFence);
  std::this_thread::sleep_for(kStall);
  (mutter.*GetParam().resume)();

  Lines seen = observer.until("key 59 0", 30000);
  ASSERT_FALSE(seen.empty()) << "the rest never arrived";
  // mutter merges motions queued within one frame; the last one arrives.
  Lines motions = only(seen, {"motion"});
  ASSERT_FALSE(motions.empty()) << joined(seen);
  EXPECT_EQ(motions.back(), "motion 300 300") << joined(seen);
  EXPECT_EQ(only(seen, {"button", "key "}),
            (Lines{"button 272 1", "button 272 0", "key 30 1 a", "key 30 0 a", "key 59 1 F1", "key 59 0 F1"}))
      << joined(seen);
  // And the stream goes on.
  product.write("M 40 40\n" + std::string(kFence));
  Lines after = observer.until("key 59 0", 10000);
  EXPECT_EQ(only(after, {"motion"}), (Lines{"motion 40 40"})) << joined(after);
  expectSilentEnd(product);
}

INSTANTIATE_TEST_SUITE_P(Stalls, MutterStall,
                         ::testing::Values(Stalled{"Mutter", &Mutter::pauseMutter, &Mutter::resumeMutter},
                                           Stalled{"Bus", &Mutter::pauseBus, &Mutter::resumeBus}),
                         [](const ::testing::TestParamInfo<Stalled>& info) { return std::string(info.param.name); });

}  // namespace
