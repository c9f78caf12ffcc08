#include "core/key.h"

#include "testing/test_support.h"

namespace injector {
namespace {

using Lines = std::vector<std::string>;

class KeyTest : public InjectorTest {};

TEST(ModFlag, NineModifierKeycodes) {
  EXPECT_EQ(modFlag(53), std::nullopt);
  EXPECT_EQ(modFlag(54), kCGEventFlagMaskCommand);
  EXPECT_EQ(modFlag(55), kCGEventFlagMaskCommand);
  EXPECT_EQ(modFlag(56), kCGEventFlagMaskShift);
  EXPECT_EQ(modFlag(57), kCGEventFlagMaskAlphaShift);
  EXPECT_EQ(modFlag(58), kCGEventFlagMaskAlternate);
  EXPECT_EQ(modFlag(59), kCGEventFlagMaskControl);
  EXPECT_EQ(modFlag(60), kCGEventFlagMaskShift);
  EXPECT_EQ(modFlag(61), kCGEventFlagMaskAlternate);
  EXPECT_EQ(modFlag(62), kCGEventFlagMaskControl);
  EXPECT_EQ(modFlag(63), std::nullopt);
  EXPECT_EQ(modFlag(-56), std::nullopt);
  EXPECT_EQ(modFlag(INT64_MIN), std::nullopt);
}

TEST_F(KeyTest, FlagsSequences) {
  struct Case {
    const char* lines;
    CGEventFlags flags;       // afterwards
    CGEventFlags lastEvent;   // carried by the last key event
  };
  const Case cases[] = {
      {"K 56 1", 0x20000, 0x20000},
      {"K 56 1\nK 56 0", 0, 0},
      {"K 55 1\nK 58 1", 0x180000, 0x180000},
      {"K 56 1\nK 60 1\nK 60 0", 0, 0},  // the sides share one bit
      {"K 56 1\nK 56 1\nK 56 0", 0, 0},
      {"K 57 1", 0x10000, 0x10000},
      {"K 57 1\nK 57 1", 0x10000, 0x10000},  // tracked, not toggled
      {"K 57 1\nK 57 0", 0, 0},
      {"K 56 0", 0, 0},
      {"K 59 1\nK 53 1", 0x40000, 0x40000},
      {"K 59 1\nK 63 1", 0x40000, 0x40000},
      {"K 54 1\nK 59 1\nK 61 1\nK 60 1\nK 57 1", 0x1f0000, 0x1f0000},
      {"K 56 1\nK 56 01", 0, 0},
      {"K 56 1\nK 56 2", 0, 0},
      {"K 56 1\nK 56 down", 0, 0},
      {"K 56 1\nK 56 1.0", 0, 0},
      {"K +56 1", 0x20000, 0x20000},
      {"K 56 1 extra", 0x20000, 0x20000},
  };
  for (const Case& c : cases) {
    SetUp();
    feed(c.lines);
    EXPECT_EQ(state.flags, c.flags) << c.lines;
    ASSERT_FALSE(recorder.posted.empty()) << c.lines;
    EXPECT_EQ(recorder.posted.back().flags, c.lastEvent) << c.lines;
  }
}

TEST_F(KeyTest, PressAndReleaseEvents) {
  feed("K 56 1\nK 0 1\nK 56 0\nK 0 0");
  EXPECT_EQ(traced(), (Lines{
                          "keyDown code=56 flags=0x20000",
                          "keyDown code=0 flags=0x20000",
                          "keyUp code=56 flags=0x0",
                          "keyUp code=0 flags=0x0",
                      }));
}

TEST_F(KeyTest, KeycodesOutsideSixteenBitsPostNothing) {
  feed("K 0 1\nK 65535 0\nK 65536 1\nK -1 1\nK 9223372036854775807 1\nK -9223372036854775808 0");
  EXPECT_EQ(traced(), (Lines{"keyDown code=0 flags=0x0", "keyUp code=65535 flags=0x0"}));
  EXPECT_EQ(recorder.createCalls, 2);
  EXPECT_EQ(state.flags, 0u);
}

TEST_F(KeyTest, UnparsedKeycodeDropsTheLine) {
  feed("K 56 1\nK x 0\nK 5.0 0\nK 99999999999999999999 0\nK  0\nK 56");
  EXPECT_EQ(recorder.posted.size(), 1u);
  EXPECT_EQ(state.flags, kCGEventFlagMaskShift);
}

TEST_F(KeyTest, FailedCreationStillTracksTheModifier) {
  recorder.failCreation = true;
  feed("K 58 1\nK 0 1");
  EXPECT_EQ(recorder.createCalls, 2);
  EXPECT_EQ(state.flags, kCGEventFlagMaskAlternate);
  recorder.failCreation = false;
  feed("M 1 2\nW 1");
  EXPECT_EQ(traced(), (Lines{
                          "mouseMoved x=1 y=2 button=0 clicks=1 flags=0x80000",
                          "scrollWheel unit=0 count=1 wheel1=1 wheel2=0 wheel3=0 flags=0x0",
                      }));
}

TEST_F(KeyTest, KeyEventsCarryNoClickStateAndLeaveThePointer) {
  at(0);
  feed("D 0 3 4");
  at(0.1);
  feed("K 56 1\nD 0 3 4");
  EXPECT_EQ(recorder.posted.at(1).clickState, 0);
  EXPECT_EQ(recorder.posted.at(2).clickState, 2);
  EXPECT_EQ(state.last.x, 3);
}

}  // namespace
}  // namespace injector
