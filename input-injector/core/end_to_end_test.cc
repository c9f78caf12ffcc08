// Both executables, run whole, as a host would run them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process.h"

namespace {

using namespace std::string_literals;
using process_testing::Child;
using process_testing::run;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every kind of line, good and bad, including the hard bytes.
std::string mixedStream() {
  return "M 640 400\nD 0 640 400\nU 0 640 400\nD 2 1 1\nM 5 5\nU 2 5 5\n"
         "K 56 1\nK 0 1\nK 0 0\nK 56 0\nK 65536 1\nK -1 0\nW 3\nW -3\nW abc\n"
         "\n   \nm 1 2\nMOVE 1 2\nD 0 1\nK 56\nW\n\xff\xfe \xc0 1\nM\0 1 2\n"s
         "\r\nM 1 2\r\n\u212a 56 1\nD q 1 1\n" + std::string(100000, ' ') + "\nM 7 8";
}

// The product is given input only where it posts nowhere: on Linux without
// a display. On macOS it would post into this desktop (or, without the
// Accessibility permission, nowhere, and so test nothing).
constexpr bool kProductTakesInput = RUN_PRODUCT_ON_INPUT;
constexpr const char* kProductHeldBack =
    "input-injector would post these events into this Mac's desktop; configure with "
    "-DINJECTOR_TESTS_POST_EVENTS=ON to run it";

// Without a display: on a desktop the stream would really click and type.
TEST(Product, SilentWithExitZero) {
  if (!kProductTakesInput) GTEST_SKIP() << kProductHeldBack;
  auto outcome = run(PRODUCT_PATH, mixedStream(), {"DISPLAY"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

// No input, no event: safe to run on every desktop.
TEST(Product, SilentWithExitZeroOnEmptyInput) {
  auto empty = run(PRODUCT_PATH, "", {"DISPLAY"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out + empty.err, "");
}

TEST(Trace, MixedStream) {
  auto outcome = run(TRACE_PATH, mixedStream());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "mouseMoved x=640 y=400 button=0 clicks=1 flags=0x0\n"
            "leftMouseDown x=640 y=400 button=0 clicks=1 flags=0x0\n"
            "leftMouseUp x=640 y=400 button=0 clicks=1 flags=0x0\n"
            "rightMouseDown x=1 y=1 button=1 clicks=2 flags=0x0\n"
            "rightMouseDragged x=5 y=5 button=1 clicks=1 flags=0x0\n"
            "rightMouseUp x=5 y=5 button=1 clicks=2 flags=0x0\n"
            "keyDown code=56 flags=0x20000\n"
            "keyDown code=0 flags=0x20000\n"
            "keyUp code=0 flags=0x20000\n"
            "keyUp code=56 flags=0x0\n"
            "scrollWheel unit=0 count=1 wheel1=3 wheel2=0 wheel3=0 flags=0x0\n"
            "scrollWheel unit=0 count=1 wheel1=-3 wheel2=0 wheel3=0 flags=0x0\n"
            "scrollWheel unit=0 count=1 wheel1=0 wheel2=0 wheel3=0 flags=0x0\n"
            "mouseMoved x=1 y=2 button=0 clicks=1 flags=0x0\n"
            "keyDown code=56 flags=0x20000\n"
            "mouseMoved x=7 y=8 button=0 clicks=1 flags=0x20000\n");
}

TEST(Trace, LineEndings) {
  struct Case {
    std::string input;
    std::string out;
  };
  const std::string move = "mouseMoved x=1 y=2 button=0 clicks=1 flags=0x0\n";
  const Case cases[] = {
      {"M 1 2\r\nM 1 2\n", move + move},
      {"M 1 2", move},
      {"M 1 2\r", move},
      {"M 1 2\rM 3 4\n", "mouseMoved x=1 y=0 button=0 clicks=1 flags=0x0\n"},
      {"M 1 2\r\r\n", "mouseMoved x=1 y=0 button=0 clicks=1 flags=0x0\n"},
  };
  for (const Case& c : cases) {
    auto outcome = run(TRACE_PATH, c.input);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, c.out) << c.input;
  }
}

TEST(Trace, NulBytesAndInvalidUtf8) {
  auto outcome = run(TRACE_PATH,
                     "M 5\0 6\nM \xff 6\nM 1 \xc3\nW \xe2\x82\nM 9\xc0 9\n\xc0M 1 2\nM 1 2\xff\n"s);
  EXPECT_EQ(outcome.out,
            "mouseMoved x=0 y=6 button=0 clicks=1 flags=0x0\n"
            "mouseMoved x=0 y=6 button=0 clicks=1 flags=0x0\n"
            "mouseMoved x=1 y=0 button=0 clicks=1 flags=0x0\n"
            "scrollWheel unit=0 count=1 wheel1=0 wheel2=0 wheel3=0 flags=0x0\n"
            "mouseMoved x=0 y=9 button=0 clicks=1 flags=0x0\n"
            "mouseMoved x=1 y=0 button=0 clicks=1 flags=0x0\n");
}

TEST(Trace, VeryLongLines) {
  std::string spaces(20 * 1000 * 1000, ' ');
  std::string digits(5 * 1000 * 1000, '7');
  auto outcome = run(TRACE_PATH, "M 1 2" + spaces + "\n" + spaces + "\nM " + digits + " 3" + spaces +
                                     "M 5 5\nW " + digits + "\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "mouseMoved x=1 y=2 button=0 clicks=1 flags=0x0\n"
            "mouseMoved x=inf y=3 button=0 clicks=1 flags=0x0\n"
            "scrollWheel unit=0 count=1 wheel1=0 wheel2=0 wheel3=0 flags=0x0\n");
}

// A host waits for each line's event before it sends the next line.
TEST(Trace, EachEventIsOutBeforeTheNextRead) {
  Child child(TRACE_PATH);
  for (int i = 0; i < 20; ++i) {
    child.write("M " + std::to_string(i) + " 1\n");
    EXPECT_EQ(child.readLine(10000),
              "mouseMoved x=" + std::to_string(i) + " y=1 button=0 clicks=1 flags=0x0");
  }
  child.write("K 56 1\nD 0 3 3\nU 0 3 3\n");
  EXPECT_EQ(child.readLine(10000), "keyDown code=56 flags=0x20000");
  EXPECT_EQ(child.readLine(10000), "leftMouseDown x=3 y=3 button=0 clicks=1 flags=0x20000");
  EXPECT_EQ(child.readLine(10000), "leftMouseUp x=3 y=3 button=0 clicks=1 flags=0x20000");
  auto outcome = child.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

TEST(Trace, ScrollsInsideADrag) {
  auto outcome = run(TRACE_PATH, "K 55 1\nD 0 10 10\nW 3\nM 20 20\nW -120\nM 30 30\nU 0 30 30\nK 55 0\nM 40 40\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "keyDown code=55 flags=0x100000\n"
            "leftMouseDown x=10 y=10 button=0 clicks=1 flags=0x100000\n"
            "scrollWheel unit=0 count=1 wheel1=3 wheel2=0 wheel3=0 flags=0x0\n"
            "leftMouseDragged x=20 y=20 button=0 clicks=1 flags=0x100000\n"
            "scrollWheel unit=0 count=1 wheel1=-120 wheel2=0 wheel3=0 flags=0x0\n"
            "leftMouseDragged x=30 y=30 button=0 clicks=1 flags=0x100000\n"
            "leftMouseUp x=30 y=30 button=0 clicks=1 flags=0x100000\n"
            "keyUp code=55 flags=0x0\n"
            "mouseMoved x=40 y=40 button=0 clicks=1 flags=0x0\n");
}

TEST(Trace, ReadsNoArgumentsOrEnvironment) {
  auto outcome = run(TRACE_PATH, "M 1 2\n", {"LC_ALL=de_DE.UTF-8", "LC_NUMERIC=de_DE.UTF-8"});
  EXPECT_EQ(outcome.out, "mouseMoved x=1 y=2 button=0 clicks=1 flags=0x0\n");
  auto decimal = run(TRACE_PATH, "M 1.5 1,5\n", {"LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(decimal.out, "mouseMoved x=1.5 y=0 button=0 clicks=1 flags=0x0\n");
}

TEST(Examples, RunThroughTheTrace) {
  struct Case {
    const char* name;
    std::vector<std::string> types;  // first word of each trace line
  };
  const Case cases[] = {
      {"double-click", {"mouseMoved", "leftMouseDown", "leftMouseUp", "leftMouseDown", "leftMouseUp"}},
      {"triple-click",
       {"mouseMoved", "leftMouseDown", "leftMouseUp", "leftMouseDown", "leftMouseUp",
        "leftMouseDown", "leftMouseUp"}},
      {"drag",
       {"mouseMoved", "leftMouseDown", "leftMouseDragged", "leftMouseDragged", "leftMouseDragged",
        "leftMouseUp"}},
  };
  for (const Case& c : cases) {
    auto outcome = run(TRACE_PATH, readFile(std::string(EXAMPLES_DIR) + "/" + c.name + ".txt"));
    EXPECT_EQ(outcome.status, 0);
    std::vector<std::string> types;
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) types.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(types, c.types) << c.name;
  }
}

}  // namespace
