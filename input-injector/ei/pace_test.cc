// When a stream is due its break: only a burst faster than mutter's pace.
#include "ei/pace.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using eis::Pace;
using namespace std::chrono_literals;

// How many of `events` events, `apart` from each other, are told to break.
int breaks(int events, Pace::Clock::duration apart) {
  Pace pace;
  auto now = Pace::Clock::time_point{} + 1h;
  int due = 0;
  for (int i = 0; i < events; ++i, now += apart) due += pace.due(now);
  return due;
}

TEST(EiPace, OnlyABurstFasterThanTheSpanBreaks) {
  struct Case {
    int events;
    Pace::Clock::duration apart;
    int breaks;
  };
  const Case cases[] = {
      {63, 1us, 0},      // under a burst
      {64, 1us, 1},      // a file's lines, as fast as they go
      {640, 10us, 10},   // every 64th
      {640, 70us, 10},   // 64 in 4.4 ms: faster than the span
      {640, 80us, 0},    // 64 in 5 ms or more: a host that waits for each line
      {640, 2ms, 0},     // each pause a break of its own
  };
  for (const Case& c : cases)
    EXPECT_EQ(breaks(c.events, c.apart), c.breaks) << c.events << " events " << c.apart.count() << " apart";
}

// A pause of the break's length starts the count again.
TEST(EiPace, APauseStartsAfresh) {
  Pace pace;
  auto now = Pace::Clock::time_point{} + 1h;
  for (int i = 0; i < 63; ++i, now += 1us) EXPECT_FALSE(pace.due(now));
  now += eis::kBreak;
  for (int i = 0; i < 63; ++i, now += 1us) EXPECT_FALSE(pace.due(now));
  EXPECT_TRUE(pace.due(now));
}

}  // namespace
