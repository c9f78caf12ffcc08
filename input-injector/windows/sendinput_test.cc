// The Windows product against Windows itself (Wine): what low-level hooks
// and a window see after the product has run a stream. Positions are the
// hooks' (Wine may merge a window's intermediate move messages, the hooks
// see every event); double clicks and characters are the window's.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "testing/contract.h"
#include "testing/windows/session.h"

namespace {

using Lines = std::vector<std::string>;
using windows_testing::record;

// The recorder's lines that start with one of the prefixes.
Lines only(const Lines& lines, std::initializer_list<const char*> prefixes) {
  Lines kept;
  for (const std::string& line : lines)
    for (const char* prefix : prefixes)
      if (line.rfind(prefix, 0) == 0) {
        kept.push_back(line);
        break;
      }
  return kept;
}

std::string joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The contract's table (testing/contract.h) on Xvfb's 1280x1024 screen:
// Windows takes whole pixels. The cursor starts at (100, 200); each case
// starts there and ends with a move to (500, 500), which parts the cases in
// what the hooks see (Windows reports no move that stays put).
TEST(SendInput, MovesLandOnThePixelAskedForOrTheNearestEdge) {
  const contract_testing::Point from{100, 200};
  const std::vector<contract_testing::Position> cases = contract_testing::positions({0, 0, 1280, 1024}, from);
  std::string stream;
  for (const contract_testing::Position& c : cases) stream += "M 100 200\n" + c.stream + "\nM 500 500\n";
  Lines seen = only(record({stream}), {"mouse move"});
  std::vector<Lines> parts(1);
  for (const std::string& line : seen) {
    if (line == "mouse move 500 500") {
      parts.emplace_back();
    } else {
      parts.back().push_back(line);
    }
  }
  ASSERT_EQ(parts.size(), cases.size() + 1) << joined(seen);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    contract_testing::Point at = from;
    contract_testing::lastAt(parts[i], "mouse move", at);
    EXPECT_EQ(at, cases[i].rounded) << cases[i].stream << "\n" << joined(parts[i]);
  }
}

// Each line moves at once: a NaN keeps the other coordinate of the line
// before.
TEST(SendInput, EachLineOfNaNsMovesInTurn) {
  Lines seen = only(record({"M 500 500\nM 30 40\nM nan 50\nM 60 nan\n"}), {"mouse"});
  EXPECT_EQ(seen, (Lines{"mouse move 500 500", "mouse move 30 40", "mouse move 30 50", "mouse move 60 50"}))
      << joined(seen);
}

// The contract's buttons (testing/contract.h), as the hooks see them from
// the cursor at (100, 200): each press and release where it lands, after a
// move where the cursor was elsewhere.
TEST(SendInput, ButtonsPressWhereTheLineSays) {
  const contract_testing::Buttons buttons = contract_testing::buttons();
  Lines seen = record({buttons.stream});
  const char* kNames[] = {"left", "middle", "right"};
  Lines expected;
  for (const contract_testing::ButtonEvent& e : contract_testing::withMoves(buttons, {100, 200})) {
    std::string at = contract_testing::describe(e.at);
    if (e.kind == contract_testing::ButtonEvent::move) expected.push_back("mouse move " + at);
    if (e.kind == contract_testing::ButtonEvent::press) expected.push_back("mouse " + std::string(kNames[e.button]) + "down " + at);
    if (e.kind == contract_testing::ButtonEvent::release) expected.push_back("mouse " + std::string(kNames[e.button]) + "up " + at);
  }
  EXPECT_EQ(only(seen, {"mouse"}), expected) << joined(seen);
  EXPECT_EQ(only(seen, {"dblclk"}), Lines{}) << joined(seen);
}

TEST(SendInput, WindowsCountsDoubleClicksItself) {
  // Two clicks in quick succession on one spot are a double click...
  Lines quick = record({"D 0 300 300\nU 0 300 300\nD 0 300 300\nU 0 300 300\n"
                        "D 2 600 600\nU 2 600 600\nD 2 600 600\nU 2 600 600\n"});
  EXPECT_EQ(only(quick, {"dblclk"}), (Lines{"dblclk left 300 300", "dblclk right 600 600"}))
      << joined(quick);
  // ...but not two seconds apart: four times Windows' default interval.
  Lines slow = record({"D 0 300 300\nU 0 300 300\n", "D 0 300 300\nU 0 300 300\n"}, 2000);
  EXPECT_EQ(only(slow, {"dblclk"}), Lines{}) << joined(slow);
  EXPECT_EQ(only(slow, {"mouse leftdown"}).size(), 2u) << joined(slow);
}

TEST(SendInput, KeysTypeWhatTheirKeyTypes) {
  struct Case {
    const char* stream;
    Lines seen;
  };
  const Case cases[] = {
      {"K 0 1\nK 0 0\n",  // A
       {"key down vk=0x41 scan=0x1e ext=0", "keydown vk=0x41 shift=0 ctrl=0 alt=0 win=0",
        "char 97", "key up vk=0x41 scan=0x1e ext=0"}},
      {"K 56 1\nK 0 1\nK 0 0\nK 56 0\n",  // Shift+A
       {"key down vk=0xa0 scan=0x2a ext=0", "keydown vk=0x10 shift=1 ctrl=0 alt=0 win=0",
        "key down vk=0x41 scan=0x1e ext=0", "keydown vk=0x41 shift=1 ctrl=0 alt=0 win=0",
        "char 65", "key up vk=0x41 scan=0x1e ext=0", "key up vk=0xa0 scan=0x2a ext=0"}},
      {"K 59 1\nK 8 1\nK 8 0\nK 59 0\n",  // Control+C
       {"key down vk=0xa2 scan=0x1d ext=0", "keydown vk=0x11 shift=0 ctrl=1 alt=0 win=0",
        "key down vk=0x43 scan=0x2e ext=0", "keydown vk=0x43 shift=0 ctrl=1 alt=0 win=0",
        "char 3", "key up vk=0x43 scan=0x2e ext=0", "key up vk=0xa2 scan=0x1d ext=0"}},
      {"K 123 1\nK 123 0\nK 126 1\nK 126 0\n",  // arrows, not the keypad's 4 and 8
       {"key down vk=0x25 scan=0x4b ext=1", "keydown vk=0x25 shift=0 ctrl=0 alt=0 win=0",
        "key up vk=0x25 scan=0x4b ext=1", "key down vk=0x26 scan=0x48 ext=1",
        "keydown vk=0x26 shift=0 ctrl=0 alt=0 win=0", "key up vk=0x26 scan=0x48 ext=1"}},
      {"K 62 1\nK 62 0\nK 61 1\nK 61 0\n",  // right Control, right Option
       {"key down vk=0xa3 scan=0x1d ext=1", "keydown vk=0x11 shift=0 ctrl=1 alt=0 win=0",
        "key up vk=0xa3 scan=0x1d ext=1", "key down vk=0xa5 scan=0x38 ext=1",
        "keydown vk=0x12 shift=0 ctrl=0 alt=1 win=0", "key up vk=0xa5 scan=0x38 ext=1"}},
      {"K 63 1\nK 63 0\nK 200 1\n", {}},  // Fn and a keycode with no key: nothing
  };
  // The hooks' lines and the window's each come in order, but a hook may
  // see the next key before the window has handled the last.
  for (const Case& c : cases) {
    Lines seen = record({c.stream});
    EXPECT_EQ(only(seen, {"key "}), only(c.seen, {"key "})) << c.stream << "\n" << joined(seen);
    EXPECT_EQ(only(seen, {"keydown", "char"}), only(c.seen, {"keydown", "char"}))
        << c.stream << "\n" << joined(seen);
  }
}

// The contract's wheel (testing/contract.h) in Windows' units: 12 a pixel,
// at most 32,760 to an event; the cursor stays put.
TEST(SendInput, WheelDeltasUnderAndOverANotch) {
  const contract_testing::Wheel wheel = contract_testing::wheel();
  Lines seen = only(record({wheel.stream}), {"mouse wheel"});
  Lines expected;
  for (const contract_testing::Turn& turn : wheel.turns) {
    int64_t units = turn.pixels * 12;
    while (units != 0) {
      int64_t chunk = units > 32760 ? 32760 : units < -32760 ? -32760 : units;
      expected.push_back("mouse wheel 100 200 " + std::to_string(chunk));
      units -= chunk;
    }
  }
  EXPECT_EQ(seen, expected) << seen.size() << " events, " << expected.size() << " expected";
}

TEST(SendInput, ALongStreamArrivesToItsEnd) {
  std::string stream;
  for (int i = 0; i < 3000; ++i)
    stream += "M " + std::to_string(i % 1000) + " " + std::to_string(i % 700) + "\n";
  stream += "D 0 321 123\nU 0 321 123";  // no final line feed
  Lines seen = record({stream});
  Lines buttons = only(seen, {"mouse leftdown", "mouse leftup"});
  EXPECT_EQ(buttons, (Lines{"mouse leftdown 321 123", "mouse leftup 321 123"}));
  // Every move, and the press's own move to its point.
  EXPECT_EQ(only(seen, {"mouse move"}).size(), 3001u) << "moves lost";
}

// Run on a desktop of two monitors (tools/windows-run --two-monitors): the
// primary one, 1280x1024 at the origin, and a 1920x1200 one to its left.
TEST(TwoMonitors, PositionsOnEitherMonitorAndInTheGaps) {
  ASSERT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  ASSERT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1920);
  ASSERT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  ASSERT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1200);
  struct Case {
    const char* stream;
    Lines seen;
  };
  const Case cases[] = {
      {"M -1920 0", {"mouse move -1920 0"}},        // the desktop's far left
      {"M -1 1199", {"mouse move -1 1199"}},        // the left one's bottom right
      {"M 0 0", {"mouse move 0 0"}},
      {"M 1279 1023", {"mouse move 1279 1023"}},
      {"M 500 1100", {"mouse move 500 1023"}},      // below the primary: its edge
      {"M -5000 -5000", {"mouse move -1920 0"}},
      {"M 5000 1150", {"mouse move 1279 1023"}},
      {"M nan 1150", {"mouse move 500 1023"}},      // from 500,500: the primary's
      {"D 0 -100 600\nU 0 -100 600", {"mouse move -100 600", "mouse leftdown -100 600",
                                      "mouse leftup -100 600"}},
  };
  std::string stream;
  Lines expected;
  for (const Case& c : cases) {
    stream += "M 500 500\n" + std::string(c.stream) + "\n";
    expected.push_back("mouse move 500 500");
    expected.insert(expected.end(), c.seen.begin(), c.seen.end());
  }
  Lines seen = only(record({stream}), {"mouse"});
  EXPECT_EQ(seen, expected) << joined(seen);
}

}  // namespace
