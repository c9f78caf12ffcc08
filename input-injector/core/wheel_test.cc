#include "core/wheel.h"

#include "testing/test_support.h"

namespace injector {
namespace {

using Lines = std::vector<std::string>;

class WheelTest : public InjectorTest {};

TEST_F(WheelTest, DeltaIsASigned32BitIntegerOrZero) {
  struct Case {
    const char* word;
    int32_t delta;
  };
  const Case cases[] = {
      {"3", 3},           {"-3", -3},          {"+3", 3},
      {"0", 0},           {"abc", 0},          {"1.5", 0},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", 0},  {"-2147483649", 0},  {"99999999999999999999", 0},
      {"0x10", 0},        {"-", 0},
  };
  for (const Case& c : cases) {
    SetUp();
    feed(std::string("W ") + c.word + " 9");
    ASSERT_EQ(recorder.posted.size(), 1u) << c.word;
    const CGEvent& event = recorder.posted[0];
    EXPECT_EQ(event.type, kCGEventScrollWheel);
    EXPECT_EQ(event.unit, kCGScrollEventUnitPixel);
    EXPECT_EQ(event.wheelCount, 1u);
    EXPECT_EQ(event.wheel[0], c.delta) << c.word;
    EXPECT_EQ(event.wheel[1], 0);
    EXPECT_EQ(event.wheel[2], 0);
  }
}

TEST_F(WheelTest, CarriesNoFlagsWhileAModifierIsHeld) {
  feed("K 55 1\nK 56 1\nW 3");
  EXPECT_EQ(recorder.posted.back().flags, 0u);
  EXPECT_EQ(recorder.posted.back().clickState, 0);
}

TEST_F(WheelTest, LeavesThePointerStateAlone) {
  at(0);
  feed("D 0 10 10\nW 3\nM 20 20");
  at(0.2);
  feed("W -1\nD 0 20 20");
  EXPECT_EQ(traced(), (Lines{
                          "leftMouseDown x=10 y=10 button=0 clicks=1 flags=0x0",
                          "scrollWheel unit=0 count=1 wheel1=3 wheel2=0 wheel3=0 flags=0x0",
                          "leftMouseDragged x=20 y=20 button=0 clicks=1 flags=0x0",
                          "scrollWheel unit=0 count=1 wheel1=-1 wheel2=0 wheel3=0 flags=0x0",
                          "leftMouseDown x=20 y=20 button=0 clicks=2 flags=0x0",
                      }));
  EXPECT_EQ(state.last.x, 20);
}

TEST_F(WheelTest, FailedCreationPostsNothing) {
  recorder.failCreation = true;
  feed("W 3");
  EXPECT_EQ(recorder.createCalls, 1);
  EXPECT_TRUE(recorder.posted.empty());
}

TEST_F(WheelTest, WheelAloneIsDropped) {
  feed("W\nW ");
  EXPECT_EQ(recorder.createCalls, 0);
}

}  // namespace
}  // namespace injector
