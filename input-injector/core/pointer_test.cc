#include "core/pointer.h"

#include <cmath>
#include <limits>

#include "core/loop.h"
#include "testing/test_support.h"

namespace injector {
namespace {

using Lines = std::vector<std::string>;

class PointerTest : public InjectorTest {
 protected:
  // Clicks of the second of two presses whose clock readings are these.
  int64_t secondPressClicks(std::initializer_list<double> readings) {
    fakeClock.script = readings;
    feed("D 0 1 1\nD 0 1 1");
    return recorder.posted.back().clickState;
  }
};

TEST_F(PointerTest, ClickWindowIsStrictlyUnderFourTenths) {
  struct Case {
    double first;   // second reading of the first press
    double second;  // first reading of the second press
    int64_t clicks;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {0.5, 0.9, 1},              // exactly 0.4
      {0.5, 0.8999999, 2},        // just under
      {0.5, 0.9000001, 1},        // just over
      {0.5, 0.5, 2},              // no time at all
      {100.0, 50.0, 2},           // clock set back: negative interval
      {nan, 1.0, 1},              // not a number
      {0.0, std::numeric_limits<double>::infinity(), 1},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(secondPressClicks({c.first - 10, c.first, c.second, c.second}), c.clicks)
        << c.first << " then " << c.second;
  }
}

TEST_F(PointerTest, IntervalRunsFromTheStoredSecondReading) {
  // First reading 0.0, stored 0.5; the next press at 0.8 is 0.3 after it.
  EXPECT_EQ(secondPressClicks({0.0, 0.5, 0.8, 0.8}), 2);
}

TEST_F(PointerTest, FirstPressAfterStartUpIsASingleClick) {
  for (double now : {0.0, -1e9, 1.8e9}) {
    SetUp();
    at(now);
    feed("D 0 1 1");
    EXPECT_EQ(recorder.posted.at(0).clickState, 1) << now;
  }
}

TEST_F(PointerTest, DoubleAndTripleClick) {
  at(0.0);
  feed("D 0 5 5\nU 0 5 5");
  at(0.3);
  feed("D 0 5 5\nU 0 5 5");
  at(0.6);
  feed("D 0 5 5\nM 9 9\nU 0 9 9");
  EXPECT_EQ(traced(), (Lines{
                          "leftMouseDown x=5 y=5 button=0 clicks=1 flags=0x0",
                          "leftMouseUp x=5 y=5 button=0 clicks=1 flags=0x0",
                          "leftMouseDown x=5 y=5 button=0 clicks=2 flags=0x0",
                          "leftMouseUp x=5 y=5 button=0 clicks=2 flags=0x0",
                          "leftMouseDown x=5 y=5 button=0 clicks=3 flags=0x0",
                          "leftMouseDragged x=9 y=9 button=0 clicks=1 flags=0x0",
                          "leftMouseUp x=9 y=9 button=0 clicks=3 flags=0x0",
                      }));
}

TEST_F(PointerTest, SequenceIsPressToPressAcrossButtonsAndPlaces) {
  at(0.0);
  feed("D 0 1 1");
  at(0.35);
  feed("U 0 1 1");
  at(0.45);
  feed("D 0 1 1");  // 0.45 after the last press: new sequence
  at(0.65);
  feed("D 2 50 60");  // another button, elsewhere
  at(0.9);
  feed("K 0 1\nW 3\nM 7 7\nD 1 7 7");
  EXPECT_EQ(takeTraced(), (Lines{
                              "leftMouseDown x=1 y=1 button=0 clicks=1 flags=0x0",
                              "leftMouseUp x=1 y=1 button=0 clicks=1 flags=0x0",
                              "leftMouseDown x=1 y=1 button=0 clicks=1 flags=0x0",
                              "rightMouseDown x=50 y=60 button=1 clicks=2 flags=0x0",
                              "keyDown code=0 flags=0x0",
                              "scrollWheel unit=0 count=1 wheel1=3 wheel2=0 wheel3=0 flags=0x0",
                              "leftMouseDragged x=7 y=7 button=0 clicks=1 flags=0x0",
                              "otherMouseDown x=7 y=7 button=2 clicks=3 flags=0x0",
                          }));
}

TEST_F(PointerTest, ClickCountStopsAtItsLargestValue) {
  state.clickCount = std::numeric_limits<int64_t>::max();
  state.lastClick = fakeClock.now;
  feed("D 0 1 1\nU 0 1 1");
  EXPECT_EQ(state.clickCount, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(recorder.posted.at(0).clickState, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(recorder.posted.at(1).clickState, std::numeric_limits<int64_t>::max());
}

TEST_F(PointerTest, ButtonMapping) {
  struct Case {
    const char* button;
    const char* press;
    const char* release;
    CGMouseButton platform;
  };
  const Case cases[] = {
      {"0", "leftMouseDown", "leftMouseUp", kCGMouseButtonLeft},
      {"1", "otherMouseDown", "otherMouseUp", kCGMouseButtonCenter},
      {"2", "rightMouseDown", "rightMouseUp", kCGMouseButtonRight},
      {"+2", "rightMouseDown", "rightMouseUp", kCGMouseButtonRight},
      {"0002", "rightMouseDown", "rightMouseUp", kCGMouseButtonRight},
      {"3", "leftMouseDown", "leftMouseUp", kCGMouseButtonLeft},
      {"-1", "leftMouseDown", "leftMouseUp", kCGMouseButtonLeft},
      {"-9223372036854775808", "leftMouseDown", "leftMouseUp", kCGMouseButtonLeft},
  };
  for (const Case& c : cases) {
    SetUp();
    feed(std::string("D ") + c.button + " 1 2\nU " + c.button + " 1 2");
    ASSERT_EQ(recorder.posted.size(), 2u) << c.button;
    EXPECT_EQ(traced()[0].substr(0, traced()[0].find(' ')), c.press) << c.button;
    EXPECT_EQ(traced()[1].substr(0, traced()[1].find(' ')), c.release) << c.button;
    EXPECT_EQ(recorder.posted[0].button, c.platform) << c.button;
    EXPECT_TRUE(state.down.empty()) << c.button;
  }
}

TEST_F(PointerTest, DragChoice) {
  struct Case {
    const char* before;
    const char* move;
  };
  const Case cases[] = {
      {"", "mouseMoved x=3 y=4 button=0"},
      {"D 0 1 1", "leftMouseDragged x=3 y=4 button=0"},
      {"D 2 1 1", "rightMouseDragged x=3 y=4 button=1"},
      {"D 2 1 1\nD 0 1 1", "leftMouseDragged x=3 y=4 button=0"},
      {"D 1 1 1", "mouseMoved x=3 y=4 button=0"},
      {"D 7 1 1", "mouseMoved x=3 y=4 button=0"},
      {"D -1 1 1", "mouseMoved x=3 y=4 button=0"},
      {"D 0 1 1\nD 0 1 1\nU 0 1 1", "mouseMoved x=3 y=4 button=0"},
      {"D 0 1 1\nD 2 1 1\nU 0 1 1", "rightMouseDragged x=3 y=4 button=1"},
      {"D 0 1 1\nU 5 1 1", "leftMouseDragged x=3 y=4 button=0"},
  };
  for (const Case& c : cases) {
    SetUp();
    feed(c.before);
    recorder.posted.clear();
    feed("M 3 4");
    EXPECT_EQ(traced().at(0), std::string(c.move) + " clicks=1 flags=0x0") << c.before;
  }
}

TEST_F(PointerTest, CoordinateFallbacks) {
  feed("M abc 5");
  EXPECT_EQ(state.last.x, 0);
  EXPECT_EQ(state.last.y, 5);
  feed("M 10 20\nD 0 abc 5");
  feed("U 0 7 x");
  feed("M nan -inf\nD 0 1e999 q");
  EXPECT_EQ(takeTraced(), (Lines{
                              "mouseMoved x=0 y=5 button=0 clicks=1 flags=0x0",
                              "mouseMoved x=10 y=20 button=0 clicks=1 flags=0x0",
                              "leftMouseDown x=10 y=5 button=0 clicks=1 flags=0x0",
                              "leftMouseUp x=7 y=5 button=0 clicks=1 flags=0x0",
                              "mouseMoved x=nan y=-inf button=0 clicks=1 flags=0x0",
                              "leftMouseDown x=inf y=-inf button=0 clicks=2 flags=0x0",  // the clock stood still
                          }));
}

TEST_F(PointerTest, UnparsedButtonChangesNothing) {
  feed("D 0 10 20");
  double clickTime = state.lastClick;
  at(5000);
  feed("D q 1 1\nU 1.0 1 1\nD 99999999999999999999 1 1\nU 0x1 1 1\nD 0 1");
  EXPECT_EQ(recorder.posted.size(), 1u);
  EXPECT_EQ(state.last.x, 10);
  EXPECT_EQ(state.last.y, 20);
  EXPECT_EQ(state.down, std::set<int64_t>{0});
  EXPECT_EQ(state.clickCount, 1);
  EXPECT_EQ(state.lastClick, clickTime);
}

TEST_F(PointerTest, ReleasesWithoutPresses) {
  feed("U 0 1 1\nU 2 1 1");
  EXPECT_EQ(traced(), (Lines{
                          "leftMouseUp x=1 y=1 button=0 clicks=1 flags=0x0",
                          "rightMouseUp x=1 y=1 button=1 clicks=1 flags=0x0",
                      }));
  EXPECT_TRUE(state.down.empty());
}

TEST_F(PointerTest, NullSourceIsPassedOn) {
  recorder.openSource = false;
  state = startUp();
  EXPECT_EQ(state.source, nullptr);
  feed("M 1 1\nD 0 1 1\nU 0 1 1");
  ASSERT_EQ(recorder.posted.size(), 3u);
  for (const CGEvent& event : recorder.posted) EXPECT_EQ(event.source, nullptr);
}

TEST_F(PointerTest, EventsComeFromTheSource) {
  feed("M 1 1");
  ASSERT_NE(state.source, nullptr);
  EXPECT_EQ(recorder.posted.at(0).source, state.source);
}

TEST_F(PointerTest, FailedCreationKeepsTheStateChangesBeforeIt) {
  at(0.0);
  recorder.failCreation = true;
  feed("D 0 10 20");
  EXPECT_EQ(recorder.createCalls, 1);
  EXPECT_TRUE(recorder.posted.empty());
  EXPECT_EQ(state.down, std::set<int64_t>{0});
  EXPECT_EQ(state.last.x, 10);
  EXPECT_EQ(state.lastClick, 0.0);
  recorder.failCreation = false;
  at(0.1);
  feed("D 0 10 20\nM 30 40");
  EXPECT_EQ(traced(), (Lines{
                          "leftMouseDown x=10 y=20 button=0 clicks=2 flags=0x0",
                          "leftMouseDragged x=30 y=40 button=0 clicks=1 flags=0x0",
                      }));
  EXPECT_EQ(recorder.released, 2);
}

TEST_F(PointerTest, CarriesTheHeldModifiers) {
  feed("K 56 1\nD 0 10 10\nM 20 20\nU 0 20 20\nK 56 0\nM 1 1");
  EXPECT_EQ(traced(), (Lines{
                          "keyDown code=56 flags=0x20000",
                          "leftMouseDown x=10 y=10 button=0 clicks=1 flags=0x20000",
                          "leftMouseDragged x=20 y=20 button=0 clicks=1 flags=0x20000",
                          "leftMouseUp x=20 y=20 button=0 clicks=1 flags=0x20000",
                          "keyUp code=56 flags=0x0",
                          "mouseMoved x=1 y=1 button=0 clicks=1 flags=0x0",
                      }));
}

}  // namespace
}  // namespace injector
