// The KWin backend against a real headless KWin: what a window of the
// observer client receives while the product runs a stream.
// GoogleTest first: Xlib's macros (None, Bool, True) would break it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/check_run.h"
#include "testing/wayland/launch.h"
#include "testing/kwin/launch.h"
#include "testing/wayland/observer.h"
#include "testing/contract.h"
#include "testing/process.h"
#include "testing/x11/x_check.h"
#include "testing/x11/launch.h"

namespace {

// The Wayland rig: its compositors, observer and product, and what every
// Wayland backend's tests expect.
using namespace wayland_testing;

// Ends every stream: F1 pressed and released, whose release the observer
// sees after everything before it.
constexpr const char* kSentinel = "K 122 1\nK 122 0\n";
constexpr const char* kSentinelSeen = "key 59 0";

std::vector<std::string> withoutSentinel(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("key 59 "); });
  return lines;
}

// A seat gets its pointer only when the product's device appears, and the
// observer asks for it only then: probe moves at `x` until one arrives.
// (Product does the same at (1, 1), which is not always in the window.)
void probe(process_testing::Child& product, Observer& observer, int x, int y) {
  for (int attempt = 0; attempt < 30; ++attempt) {
    product.write("M " + std::to_string(x + attempt % 2) + " " + std::to_string(y) + "\n");
    if (!observer.until("motion ", 1000).empty()) {
      observer.drain();
      return;
    }
  }
  ADD_FAILURE() << "no probe move reached the observer";
}

class KWinFakeInput : public ::testing::Test {
 protected:
  // Writes the stream to the running product and returns what the observer
  // saw of it, while the product's input stays open.
  std::vector<std::string> send(const std::string& stream) {
    product.write(stream + kSentinel);
    std::vector<std::string> lines = observer.until(kSentinelSeen);
    EXPECT_FALSE(lines.empty()) << stream << "\ncompositor log: " << kwin.log();
    return withoutSentinel(lines);
  }

  void TearDown() override {
    auto outcome = product.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out + outcome.err, "");
  }

  Compositor kwin{kwin_testing::kwin({PRODUCT_PATH})};
  Observer observer{kwin};
  Product product{PRODUCT_PATH, kwin, observer};
};

// The contract's table (testing/contract.h). KWin 5 rounds to whole
// pixels; KWin 6 keeps the 1/256 pixel the product sends, but holds the
// pointer to an output's last whole pixel.
TEST_F(KWinFakeInput, PointerPositions) {
  const bool rounds = kwin_testing::roundsPositions();
  const contract_testing::Point from{100, 200};
  for (const contract_testing::Position& c :
       contract_testing::positions({0, 0, kwin_testing::kWidth, kwin_testing::kHeight}, from)) {
    std::vector<std::string> seen = send("M 100 200\n" + c.stream + "\n");
    // No motion at all: the pointer was at the start already, and stayed.
    contract_testing::Point at = from;
    contract_testing::lastAt(seen, "motion", at);
    EXPECT_EQ(at, c.at(rounds || c.inLastPixel)) << c.stream << ": " << contract_testing::describe(at);
    if (rounds) {
      EXPECT_EQ(at.x, static_cast<int>(at.x)) << c.stream;
      EXPECT_EQ(at.y, static_cast<int>(at.y)) << c.stream;
    }
  }
}

// Two outputs of 800x600 logical pixels at scale 2 (at 1 on KWin 6, which
// takes no scale at start-up), side by side; the observer's window fills
// the second, from x = 800. KWin's positions are logical; KWin 5 rounds
// them to whole pixels even where a logical pixel is two of the output's.
TEST(KWinFakeInputLayout, PositionsSpanTheOutputsInLogicalPixels) {
  Compositor kwin{kwin_testing::kwin({PRODUCT_PATH}, 2, 800, 600, kwin_testing::startScale(2))};
  Observer observer{kwin, 1};
  ASSERT_EQ(observer.width(), 800);
  process_testing::Child product(PRODUCT_PATH, kwin.clientEnvironment());
  probe(product, observer, 1001, 101);
  product.write("M 1000 100\nM 1000.3 100.7\nM 5000 -5\nM 700 50\nM 900 nan\n" + std::string(kSentinel));
  auto lines = withoutSentinel(observer.until(kSentinelSeen));
  const std::vector<std::string> expected = {
      "motion 200 100", kwin_testing::roundsPositions() ? "motion 200 101" : "motion 200.30078125 100.69921875",
      "motion 799 0", "leave", "enter 100 50",
  };
  EXPECT_EQ(only(lines, {"motion", "enter", "leave"}), expected) << joined(lines);
  auto outcome = product.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

// The contract's buttons (testing/contract.h).
TEST_F(KWinFakeInput, ButtonsPressWhereTheLineSays) {
  const contract_testing::Buttons buttons = contract_testing::buttons();
  auto lines = send("M 100 200\n" + buttons.stream);
  std::vector<std::string> seen = only(lines, {"motion", "button", "enter", "leave"});
  // The start's own motion.
  if (!seen.empty() && seen.front() == "motion 100 200") seen.erase(seen.begin());
  EXPECT_EQ(seen, contract_testing::waylandLines(buttons, {100, 200})) << joined(lines);
}

TEST_F(KWinFakeInput, KWinWorksOutTheModifiersFromTheKeys) {
  const kwin_testing::Keys keys = kwin_testing::modifierKeys();
  auto lines = send(keys.stream);
  EXPECT_EQ(only(lines, {"key ", "modifiers"}), keys.seen) << joined(lines);
}

// The contract's wheel (testing/contract.h): positive scrolls up, which is
// a negative axis value on Wayland. No source, no steps: KWin passes on the
// pixels alone.
TEST_F(KWinFakeInput, WheelPixelsAreTheAxisValue) {
  const contract_testing::Wheel wheel = contract_testing::wheel();
  auto lines = send(wheel.stream);
  std::vector<std::string> expected;
  for (const contract_testing::Turn& turn : wheel.turns) expected.push_back("axis 0 " + std::to_string(-turn.pixels));
  EXPECT_EQ(only(lines, {"axis"}), expected) << joined(lines);
}

// A compositor that finds a client gone drops what it has not yet read from
// it, so the product must not end before KWin has handled its last
// requests. Here the last part of a long stream goes out while KWin is
// stopped, so that it can read none of it before the product ends.
TEST(KWinFakeInputEnd, TheEndOfALongStreamArrives) {
  Compositor kwin{kwin_testing::kwin({PRODUCT_PATH})};
  Observer observer{kwin};
  process_testing::Child product(PRODUCT_PATH, kwin.clientEnvironment());
  probe(product, observer, 1, 1);
  // In chunks, each waited for: KWin drops a client whose socket is full,
  // and the observer must print every motion.
  constexpr int kLines = 100000, kChunk = 200;
  for (int sent = 0; sent < kLines; sent += kChunk) {
    std::string chunk;
    for (int i = sent; i < sent + kChunk; ++i) chunk += "M " + std::to_string(i % 1000) + " 5\n";
    product.write(chunk);
    std::string last = "motion " + std::to_string((sent + kChunk - 1) % 1000) + " 5";
    ASSERT_FALSE(observer.until(last, 30000).empty()) << sent << "\ncompositor log: " << kwin.log();
  }
  pid_t kwinPid = kwin_testing::pid(kwin);
  ASSERT_GT(kwinPid, 0);
  ASSERT_EQ(kill(kwinPid, SIGSTOP), 0);
  std::string tail;
  for (int i = 0; i < 500; ++i) tail += "M " + std::to_string(i) + " 7\n";
  product.write(tail + "M 321 654\n" + kSentinel);
  product.closeInput();
  // Without the round trip at the end it would be gone by now.
  EXPECT_FALSE(process_testing::endsWithin(product.pid(), std::chrono::milliseconds(1000)));
  kill(kwinPid, SIGCONT);
  auto outcome = product.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
  auto lines = observer.until(kSentinelSeen);
  auto motions = only(lines, {"motion"});
  ASSERT_EQ(motions.size(), 501u) << joined(lines);
  EXPECT_EQ(motions.back(), "motion 321 654");
}

TEST(KWinFakeInputGone, DropsTheRestAndExitsZeroInSilence) {
  Compositor kwin{kwin_testing::kwin({PRODUCT_PATH})};
  Observer observer{kwin};
  Product product{PRODUCT_PATH, kwin, observer};
  kwin.kill();
  std::string rest;
  for (int i = 0; i < 2000; ++i) rest += "M 1 2\nD 0 3 4\nU 0 3 4\nK 0 1\nK 0 0\nW 100\nM nan 1\n";
  rest += "W 2147483647\n";
  product.write(rest);
  auto outcome = product.finish();
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

std::vector<std::string> plus(std::vector<std::string> env, const std::string& entry) {
  env.push_back(entry);
  return env;
}

// Without a desktop entry KWin does not offer its fake input: on a KWin
// without emulated input (before 6.1) the product falls back to X when there
// is a display, and drops everything otherwise.
TEST(KWinFakeInputRefused, FallsBackToXOrDropsSilently) {
  Compositor kwin{kwin_testing::kwinWithoutEis({})};
  Observer observer{kwin};
  {
    x11_testing::XServer server;
    x11_testing::Observer x(server.name());
    auto outcome = process_testing::run(PRODUCT_PATH, "M 123 456\nD 0 123 456\nU 0 123 456\n",
                                        plus(kwin_testing::clientEnvironment(kwin), "DISPLAY=" + server.name()));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out + outcome.err, "");
    int atX = -1, atY = -1;
    x.pointer(atX, atY);
    EXPECT_EQ(atX, 123);
    EXPECT_EQ(atY, 456);
  }
  auto outcome = process_testing::run(PRODUCT_PATH, "M 5 6\nD 0 5 6\nU 0 5 6\nK 0 1\nK 0 0\nW 30\n",
                                      plus(kwin_testing::clientEnvironment(kwin), "DISPLAY"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
  auto lines = observer.drain();
  EXPECT_TRUE(only(lines, {"motion", "button", "key ", "axis"}).empty()) << joined(lines);
}

// The next line of the child's output that starts with `prefix`.
std::optional<std::string> lineFrom(process_testing::Child& child, const std::string& prefix,
                                    int timeoutMs = 30000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto line = child.readLine(static_cast<int>(left.count()));
    if (!line) return std::nullopt;
    if (line->starts_with(prefix)) return line;
  }
}

// Real toolkits under KWin: one 10-pixel step of ours is one wheel click,
// which Qt counts as an angle of 120 and GTK as a delta of 1; smaller deltas
// are fractions of a click.
TEST(KWinToolkits, TenPixelsScrollOneWheelClick) {
  struct Toolkit {
    const char* client;
    const char* backend;  // makes it a Wayland client
    const char* seen;     // the prefix of its wheel lines
    std::vector<std::pair<const char*, const char*>> steps;
  };
  const Toolkit toolkits[] = {
      {QT_WHEEL, "QT_QPA_PLATFORM=wayland", "wheel ",
       {{"W 10", "wheel 120"}, {"W -10", "wheel -120"}, {"W 3", "wheel 36"}, {"W 7", "wheel 84"}}},
      {GTK_WHEEL, "GDK_BACKEND=wayland", "scroll ",
       {{"W 10", "scroll -1"}, {"W -10", "scroll 1"}, {"W -3", "scroll 0.3"}, {"W 25", "scroll -2.5"}}},
  };
  for (const Toolkit& toolkit : toolkits) {
    Compositor kwin{kwin_testing::kwin({PRODUCT_PATH})};
    std::vector<std::string> env = plus(kwin.clientEnvironment(), "DISPLAY");
    // Its caches go to KWin's directory, not to the test's home.
    process_testing::Child client(toolkit.client,
                                  plus(plus(plus(env, toolkit.backend), "NO_AT_BRIDGE=1"), "HOME=" + kwin.directory()));
    ASSERT_TRUE(lineFrom(client, "ready")) << toolkit.client << "\ncompositor log: " << kwin.log();
    process_testing::Child product(PRODUCT_PATH, env);
    // The pointer appears with the product's device; a move brings it in.
    bool entered = false;
    for (int probe = 0; probe < 30 && !entered; ++probe) {
      product.write(probe % 2 ? "M 600 500\n" : "M 601 500\n");
      entered = lineFrom(client, "enter", 1000).has_value();
    }
    ASSERT_TRUE(entered) << toolkit.client;
    for (const auto& [line, seen] : toolkit.steps) {
      product.write(std::string(line) + "\n");
      EXPECT_EQ(lineFrom(client, toolkit.seen).value_or("nothing"), seen) << toolkit.client << ": " << line;
    }
    auto outcome = product.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out + outcome.err, "");
  }
}

// input-injector-check makes the product's choice: KWin's fake input where
// KWin offers it to the check's own executable, else why not, and X with a
// warning where there is a display (on a KWin without emulated input:
// kwin/eis_test.cc has the KWin that offers it).
TEST(KWinFakeInputCheck, NamesKWinsFakeInputOrWhyNot) {
  {
    const double scale = kwin_testing::startScale(2);
    Compositor kwin{kwin_testing::kwin({CHECK_PATH}, 2, 800, 600, scale)};
    check::Report report;
    report.arrives = true;
    report.backend = "kwin";
    report.socket = kwin.directory() + "/wayland-kwin";
    report.text = "wayland compositor " + report.socket +
                  ", KWin's fake input org_kde_kwin_fake_input 4, layout 1600x600 at 0,0 (2 outputs)";
    report.units =
        "logical pixels of the compositor's layout, the box around every output, rounded to whole pixels; "
        "positions outside it are clamped to its edge";
    report.layout = geometry::Box{0, 0, 1600, 600};
    report.outputs = {{"Virtual-0", {0, 0, 800, 600}, scale}, {"Virtual-1", {800, 0, 800, 600}, scale}};
    check_testing::expectReport(CHECK_PATH, plus(kwin.clientEnvironment(), "DISPLAY"), report);
  }
  Compositor kwin{kwin_testing::kwinWithoutEis({})};
  const std::string socket = kwin.directory() + "/wayland-kwin";
  check::Report refused;
  refused.socket = socket;
  // Only KWin's own advice: the wlroots backend did not recognise it.
  refused.text = "wayland compositor " + socket +
                 " is KWin, which offers no org_kde_kwin_fake_input to this program: KWin offers it only to a "
                 "program whose desktop entry has X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input and Exec= "
                 "the program's path (the package installs them)";
  const std::string kwinLine = refused.text;
  // uinput, which would have served KWin next, cannot here.
  refused.text += check_testing::uinputLack();
  check_testing::expectReport(CHECK_PATH, plus(kwin_testing::clientEnvironment(kwin), "DISPLAY"), refused);
  x11_testing::XServer x;
  check::Report onX = x11_testing::checkPosting(x.name());
  onX.warning = "only X clients will see the events, not native Wayland windows: " + kwinLine;
  check_testing::expectReport(CHECK_PATH, plus(kwin_testing::clientEnvironment(kwin), "DISPLAY=" + x.name()), onX);
}

}  // namespace
