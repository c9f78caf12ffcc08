// KWin's own emulated input against a real headless KWin 6: the product
// runs as a plain host without KWin's desktop entry, so KWin refuses its
// fake input and hands out an EIS socket on its session bus instead. What a
// window of the observer client receives shows what arrived.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/check_run.h"
#include "testing/contract.h"
#include "testing/kwin/launch.h"
#include "testing/process.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/product_expect.h"

namespace {

using namespace wayland_testing;

constexpr const char* kPath = "KWin's EIS (libei)";
constexpr const char* kUnits =
    "logical pixels of the compositor's layout, each output where KWin places it; positions outside the outputs "
    "are clamped to the layout's edge and then to the nearest output";

std::vector<std::string> plus(std::vector<std::string> env, const std::string& entry) {
  env.push_back(entry);
  return env;
}

// KWin 6.1 and later only: a KWin before it has no emulated input, and its
// tests say so rather than pass.
void requireEis() {
  if (kwin_testing::version() < Version{6, 1}) GTEST_FAIL() << "KWin before 6.1 has no emulated input";
}

// KWin with no desktop entry for the product, its observer, and the
// product on them.
class KWinEis : public ::testing::Test {
 protected:
  void SetUp() override { requireEis(); }

  void start(int outputs = 1, int width = kwin_testing::kWidth, int height = kwin_testing::kHeight) {
    kwin = std::make_unique<Compositor>(kwin_testing::kwin({}, outputs, width, height));
    observer = std::make_unique<Observer>(*kwin, outputs > 1 ? outputs - 1 : -1);
    product = std::make_unique<Product>(PRODUCT_PATH, *kwin, *observer, kwin_testing::clientEnvironment(*kwin),
                                        (outputs - 1) * width + 1, 1);
  }

  std::vector<std::string> send(const std::string& stream) { return exchange(*product, *observer, stream); }

  void TearDown() override {
    if (product) expectSilentEnd(*product);
  }

  std::unique_ptr<Compositor> kwin;
  std::unique_ptr<Observer> observer;
  std::unique_ptr<Product> product;
};

// The contract's table (testing/contract.h): KWin keeps the 1/256 pixel,
// and holds the pointer to an output's last whole pixel, as it does its
// fake input's.
TEST_F(KWinEis, PointerPositions) {
  start();
  const contract_testing::Point from{100, 200};
  for (const contract_testing::Position& c :
       contract_testing::positions({0, 0, kwin_testing::kWidth, kwin_testing::kHeight}, from)) {
    std::vector<std::string> seen = send("M 100 200\n" + c.stream + "\n");
    contract_testing::Point at = from;
    contract_testing::lastAt(seen, "motion", at);
    EXPECT_EQ(at, c.at(c.inLastPixel)) << c.stream << ": " << contract_testing::describe(at);
  }
}

// Two outputs side by side, one region each: a position anywhere in the
// layout lands on its output; the observer's window fills the second.
TEST_F(KWinEis, PositionsSpanTheOutputs) {
  start(2, 800, 600);
  auto lines = send("M 1000 100\nM 1000.3 100.7\nM 5000 -5\nM 700 50\nM 900 nan\n");
  const std::vector<std::string> expected = {"motion 200 100", "motion 200.30078125 100.69921875", "motion 799 0",
                                             "leave", "enter 100 50"};
  EXPECT_EQ(only(lines, {"motion", "enter", "leave"}), expected) << joined(lines);
}

// The contract's buttons (testing/contract.h): a press where the pointer
// already is goes alone.
TEST_F(KWinEis, ButtonsPressWhereTheLineSays) {
  start();
  expectButtons(*product, *observer);
}

TEST_F(KWinEis, KWinWorksOutTheModifiersFromTheKeys) {
  start();
  const kwin_testing::Keys keys = kwin_testing::modifierKeys();
  auto lines = send(keys.stream);
  EXPECT_EQ(only(lines, {"key ", "modifiers"}), keys.seen) << joined(lines);
}

// The contract's wheel (testing/contract.h), in its pixels: each line is
// its pixels in high resolution units at once, 120 for 10 pixels, nothing
// carried; KWin turns 120 of them into 15 pixels, with value120 as sent.
// Positive scrolls up, which is negative on Wayland.
TEST_F(KWinEis, WheelPixelsArePartsOfAClick) {
  start();
  const contract_testing::Wheel wheel = contract_testing::wheel();
  auto lines = send(wheel.stream);
  std::vector<std::string> expected;
  for (const contract_testing::Turn& turn : wheel.turns) {
    int64_t units = -turn.pixels * 12;
    char axis[64];
    std::snprintf(axis, sizeof axis, "axis 0 %.15g", static_cast<double>(units) * 15 / 120);
    expected.push_back("axis_value120 0 " + std::to_string(units));
    expected.push_back(axis);
  }
  EXPECT_EQ(only(lines, {"axis 0", "axis_value120"}), expected) << joined(lines);
}

// KWin drops a client's devices when its name leaves the bus, so the
// product must not end before KWin has handled its last frames. Here the
// tail of a long stream goes out while KWin is stopped.
TEST_F(KWinEis, TheEndOfALongStreamArrives) {
  start();
  constexpr int kLines = 20000, kChunk = 200;
  for (int sent = 0; sent < kLines; sent += kChunk) {
    std::string chunk;
    for (int i = sent; i < sent + kChunk; ++i) chunk += "M " + std::to_string(i % 1000) + " 5\n";
    product->write(chunk);
    std::string last = "motion " + std::to_string((sent + kChunk - 1) % 1000) + " 5";
    ASSERT_FALSE(observer->until(last, 30000).empty()) << sent << "\ncompositor log: " << kwin->log();
  }
  pid_t kwinPid = kwin_testing::pid(*kwin);
  ASSERT_GT(kwinPid, 0);
  ASSERT_EQ(kill(kwinPid, SIGSTOP), 0);
  std::string tail;
  for (int i = 0; i < 500; ++i) tail += "M " + std::to_string(i) + " 7\n";
  product->write(tail + "M 321 654\n" + kFence);
  product->closeInput();
  EXPECT_FALSE(process_testing::endsWithin(product->pid(), std::chrono::milliseconds(1000)));
  kill(kwinPid, SIGCONT);
  expectSilentEnd(*product);
  product.reset();
  auto lines = observer->until("key 59 0");
  auto motions = only(lines, {"motion"});
  ASSERT_EQ(motions.size(), 501u) << joined(lines);
  EXPECT_EQ(motions.back(), "motion 321 654");
}

TEST_F(KWinEis, KWinGoneDropsTheRestAndExitsZeroInSilence) {
  start();
  kwin->kill();
  std::string rest;
  for (int i = 0; i < 2000; ++i) rest += "M 1 2\nD 0 3 4\nU 0 3 4\nK 0 1\nK 0 0\nW 100\nM nan 1\n";
  product->write(rest + "W 2147483647\n");
}

// The check makes the product's choice and names the way, with KWin's
// regions, one an output.
TEST(KWinEisCheck, NamesKWinsEmulatedInputAndItsRegions) {
  requireEis();
  Compositor kwin{kwin_testing::kwin({}, 2, 800, 600)};
  check::Report report;
  report.arrives = true;
  report.backend = "kwin";
  report.path = kPath;
  report.socket = kwin.directory() + "/wayland-kwin";
  report.text = std::string(kPath) + " org.kde.KWin.EIS.RemoteDesktop on " + report.socket +
                ", layout 1600x600 at 0,0, regions Virtual-0 800x600 at 0,0 scale 1, Virtual-1 800x600 at 800,0 "
                "scale 1, keymap English (US)";
  report.units = kUnits;
  report.layout = geometry::Box{0, 0, 1600, 600};
  report.outputs = {{"Virtual-0", {0, 0, 800, 600}, 1}, {"Virtual-1", {800, 0, 800, 600}, 1}};
  report.regions = report.outputs;
  report.keymap = "English (US)";
  check_testing::expectReport(CHECK_PATH, plus(kwin_testing::clientEnvironment(kwin), "DISPLAY"), report);
}

// A session bus whose KWin is not the compositor (a nested KWin's socket,
// another session's bus) would take the events to the wrong desktop: the
// check says so, and the product posts nothing to either.
TEST(KWinEisCheck, AnotherKWinsBusIsRefused) {
  requireEis();
  Compositor ours{kwin_testing::kwinWithoutEis({})};
  Compositor theirs{kwin_testing::kwin({})};
  Observer ourObserver{ours};
  Observer theirObserver{theirs};
  const std::string socket = ours.directory() + "/wayland-kwin";
  std::vector<std::string> env = {"WAYLAND_DISPLAY=" + ours.socket(), "XDG_RUNTIME_DIR=" + ours.directory(),
                                  "DBUS_SESSION_BUS_ADDRESS=" + kwin_testing::busAddress(theirs), "DISPLAY"};
  check::Report refused;
  refused.socket = socket;
  refused.text = "wayland compositor " + socket +
                 " is KWin, which offers no org_kde_kwin_fake_input to this program: KWin offers it only to a "
                 "program whose desktop entry has X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input and Exec= "
                 "the program's path (the package installs them); wayland compositor " + socket + " is KWin (process " +
                 std::to_string(kwin_testing::pid(ours)) +
                 "), and org.kde.KWin on the session bus is another (process " +
                 std::to_string(kwin_testing::pid(theirs)) + "): its emulated input is not this compositor's" +
                 check_testing::uinputLack();
  check_testing::expectReport(CHECK_PATH, env, refused);
  check_testing::expectSilentRun(PRODUCT_PATH, "M 5 6\nD 0 5 6\nU 0 5 6\nK 0 1\nK 0 0\nW 30\n", env);
  for (Observer* o : {&ourObserver, &theirObserver}) {
    auto lines = o->drain();
    EXPECT_TRUE(only(lines, {"motion", "button", "key ", "axis"}).empty()) << joined(lines);
  }
}

}  // namespace
