// Where the product goes beside mutter, as input-injector-check and
// connectMutter() tell it: mutter's remote desktop, or why not, within a
// bounded time, and then X or nowhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "testing/check_run.h"
#include "testing/wayland/launch.h"
#include "mutter/mutter.h"
#include "testing/gnome_shell/launch.h"
#include "testing/mutter/launch.h"
#include "testing/process.h"
#include "testing/x11/launch.h"

namespace {

using mutter_testing::Mutter;
using Env = std::vector<std::string>;

using process_testing::plus;

process_testing::Exit check(const Env& env) { return process_testing::run(CHECK_PATH, "", env); }

void expectSilentRun(const std::string& stream, const Env& env) {
  check_testing::expectSilentRun(PRODUCT_PATH, stream, env);
}

// connectMutter() in this process, with these variables set, on the
// compositor they name, as start-up reaches it.
backend::Attempt connectWith(const std::string& display, const std::string& runtime, const std::string& bus) {
  setenv("WAYLAND_DISPLAY", display.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  backend::Deadline bound = backend::Deadline::startUp().share();
  auto compositor = wayland::Connection::open(bound);
  return backend::connectMutter(compositor, bound);
}

using backend::Outcome;

constexpr const char* kStream = "M 1 2\nD 0 1 2\nU 0 1 2\nK 0 1\nK 0 0\nW 30\nM nan 4\n";

class MutterCheck : public ::testing::TestWithParam<mutter_testing::Desktop> {};
INSTANTIATE_TEST_SUITE_P(Desktops, MutterCheck, ::testing::ValuesIn(gnome_shell_testing::mutterDesktops()),
                         [](const auto& info) { return info.param.name; });

// What the check reports of mutter's monitors, and through libei of its
// regions and keymap.
check::Report reportOf(const Mutter& mutter, const mutter_testing::Desktop& desktop) {
  check::Report report;
  report.arrives = true;
  report.backend = "mutter";
  report.path = mutter_testing::pathOn(desktop, BUILT_WITH_LIBEI);
  report.socket = mutter.compositor().directory() + "/wayland-mutter";
  report.units =
      "the pixels windows see, each monitor from its corner as the compositor places it; positions outside "
      "the monitors are clamped to the layout's edge and then to the nearest monitor";
  return report;
}

TEST_P(MutterCheck, TheCheckNamesMutterItsWayAndItsMonitors) {
  Mutter mutter({{1280, 720}, {800, 600}}, GetParam());
  check::Report report = reportOf(mutter, GetParam());
  report.text = report.path + " remote desktop 1 on " + report.socket +
                ", monitors Meta-0 1280x720 at 0,0, Meta-1 800x600 at 1280,0";
  report.layout = geometry::Box{0, 0, 2080, 720};
  report.outputs = {{"Meta-0", {0, 0, 1280, 720}, 1}, {"Meta-1", {1280, 0, 800, 600}, 1}};
  if (report.path == "mutter (libei)") {
    report.text += ", regions Meta-0 1280x720 at 0,0 scale 1, Meta-1 800x600 at 1280,0 scale 1, keymap English (US)";
    report.regions = report.outputs;
    report.keymap = "English (US)";
  }
  check_testing::expectReport(CHECK_PATH, plus(mutter.clientEnvironment(), {"DISPLAY"}), report);
}

// mutter alone lays out a scale 2 monitor in its device pixels, where its
// windows see half as many: the regions say mutter's, the outputs the
// windows'.
TEST(MutterAloneCheck, RegionsAreInMuttersOwnPixels) {
  Mutter mutter({{2560, 1440}, {1280, 720}});
  ASSERT_TRUE(mutter.setScales({2, 1}));
  check::Report report = reportOf(mutter, mutter_testing::mutterItself());
  report.text = report.path + " remote desktop 1 on " + report.socket +
                ", monitors Meta-0 1280x720 at 0,0 scale 2, Meta-1 1280x720 at 2560,0";
  report.layout = geometry::Box{0, 0, 3840, 720};
  report.outputs = {{"Meta-0", {0, 0, 1280, 720}, 2}, {"Meta-1", {2560, 0, 1280, 720}, 1}};
  if (report.path == "mutter (libei)") {
    report.text +=
        ", regions Meta-0 2560x1440 at 0,0 scale 2, Meta-1 1280x720 at 2560,0 scale 1, keymap English (US)";
    report.regions = {{"Meta-0", {0, 0, 2560, 1440}, 2}, {"Meta-1", {2560, 0, 1280, 720}, 1}};
    report.keymap = "English (US)";
  }
  check_testing::expectReport(CHECK_PATH, plus(mutter.clientEnvironment(), {"DISPLAY"}), report);
}

TEST(MutterChoice, NoBusFallsBackToX) {
  Mutter mutter;
  std::string dir = mutter.compositor().directory();
  // No bus at that address.
  auto noBus = connectWith(mutter.compositor().socket(), dir, "unix:path=" + dir + "/nothing");
  EXPECT_FALSE(noBus.backend);
  EXPECT_EQ(noBus.outcome.kind, Outcome::foreign);
  EXPECT_EQ(noBus.outcome.line, "org.gnome.Mutter.RemoteDesktop on the session bus (GNOME; no session bus reachable)");

  x11_testing::XServer x;
  x11_testing::Observer xObserver(x.name());
  Env env = plus(mutter.compositor().clientEnvironment(),
                 {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/nothing", "DISPLAY=" + x.name()});
  auto outcome = check(env);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.out.starts_with("x11 display " + x.name() + ", XTEST ")) << outcome.out << outcome.err;
  expectSilentRun("M 321 234\n", env);
  int px = -1, py = -1;
  xObserver.pointer(px, py);
  EXPECT_EQ(px, 321);
  EXPECT_EQ(py, 234);
}

TEST(MutterChoice, ABusWithoutMutter) {
  // A compositor that is not mutter, beside a bus that has no mutter.
  wayland_testing::Compositor cage(wayland_testing::cage());
  Mutter mutter;
  mutter.killMutter();
  auto attempt = connectWith(cage.socket(), cage.directory(), mutter.busAddress());
  EXPECT_FALSE(attempt.backend);
  EXPECT_TRUE(attempt.outcome.configured());
  EXPECT_EQ(attempt.outcome.kind, Outcome::foreign);
  EXPECT_EQ(attempt.outcome.line, "org.gnome.Mutter.RemoteDesktop on the session bus (GNOME)");
  // Nowhere to go: the events are dropped in silence.
  expectSilentRun(kStream, plus(cage.clientEnvironment(),
                                {"DBUS_SESSION_BUS_ADDRESS=" + mutter.busAddress(), "DISPLAY"}));
}

TEST(MutterChoice, ARefusalSaysMuttersOwnWords) {
  // mutter on the bus, but the compositor is another (a second mutter, with
  // a monitor more), one of whose outputs this mutter does not have.
  Mutter other({{1280, 720}, {800, 600}});
  Mutter mutter;
  Env env = plus(other.compositor().clientEnvironment(), {"DBUS_SESSION_BUS_ADDRESS=" + mutter.busAddress(), "DISPLAY"});
  auto outcome = check(env);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  std::string refusal = "wayland compositor " + other.compositor().directory() + "/" + other.compositor().socket() +
                        ": mutter refused to record monitor Meta-1: ";
  EXPECT_NE(outcome.err.find(refusal), std::string::npos) << outcome.err;
  expectSilentRun(kStream, env);
}

TEST(MutterChoice, ABusThatNeverAnswersIsGivenUpInTime) {
  // A socket that takes connections and never says a word: the product
  // would wait in Hello forever without its time-outs.
  Mutter mutter;
  process_testing::SilentSocket bus(mutter.compositor().directory() + "/silent");
  auto started = std::chrono::steady_clock::now();
  auto attempt =
      connectWith(mutter.compositor().socket(), mutter.compositor().directory(), "unix:path=" + bus.path());
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(attempt.backend);
  EXPECT_EQ(attempt.outcome.kind, Outcome::refused);
  EXPECT_NE(attempt.outcome.line.find("the session bus did not answer"), std::string::npos) << attempt.outcome.line;
  EXPECT_LT(took, std::chrono::seconds(6));
}

}  // namespace
