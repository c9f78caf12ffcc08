// input-injector-check against private X servers: one line on standard
// output and status 0 where the product would post, one line on standard
// error that says why and status 1 where it would not, the same as one JSON
// object with --json; never an event.
// GoogleTest first: Xlib's macros (None, Bool, True) would break it.
#include <gtest/gtest.h>

#include <X11/extensions/Xrandr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/check_run.h"
#include "testing/process.h"
#include "testing/x11/fake_x_server.h"
#include "testing/x11/x_check.h"
#include "testing/x11/launch.h"

namespace {

using check_testing::expectReport;
using x11_testing::checkFailing;
using x11_testing::checkPosting;
using x11_testing::describe;
using x11_testing::Observer;
using x11_testing::XServer;
using x11_testing::writeCookieFile;

// No compositor either, whatever the machine running the tests has.
std::vector<std::string> withoutWayland(const std::string& runtimeDir) {
  return {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR=" + runtimeDir, "XAUTHORITY=/nonexistent"};
}

class CheckOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    runtimeDir = ::testing::TempDir() + "check_runtime_" + std::to_string(getpid());
    mkdir(runtimeDir.c_str(), 0700);
  }
  void TearDown() override { rmdir(runtimeDir.c_str()); }

  std::vector<std::string> env(const std::vector<std::string>& display) const {
    std::vector<std::string> env = withoutWayland(runtimeDir);
    env.insert(env.end(), display.begin(), display.end());
    return env;
  }

  std::string runtimeDir;
};

TEST_F(CheckOnX, SaysWhereEventsWouldGoAndPostsNothing) {
  XServer server;
  Observer observer(server.name());
  observer.warpPointer(100, 200);
  auto recorded = observer.record(
      CHECK_PATH, [](process_testing::Child&) {}, x11_testing::Record::AlsoMotion,
      withoutWayland(runtimeDir));
  check::Report expected = checkPosting(server.name());
  EXPECT_EQ(recorded.outcome.status, 0);
  EXPECT_EQ(recorded.outcome.out, expected.text + "\n");
  EXPECT_EQ(recorded.outcome.err, "");
  EXPECT_TRUE(recorded.closed);
  EXPECT_TRUE(recorded.events.empty()) << describe(recorded.events);
  int x = -1, y = -1;
  observer.pointer(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  expectReport(CHECK_PATH, env({"DISPLAY=" + server.name()}), expected);
}

// DISPLAY names the screen; the others of the server are not reported.
TEST_F(CheckOnX, ReportsTheScreenThatDisplayNames) {
  XServer server({"-screen", "1", "640x480x24"});
  expectReport(CHECK_PATH, env({"DISPLAY=" + server.name() + ".1"}),
               checkPosting(server.name() + ".1", 640, 480));
}

// Where RandR lists monitors, they are the outputs: here two that a client
// made, beside Xvfb's own.
TEST_F(CheckOnX, ReportsTheScreensMonitors) {
  XServer server;
  Observer observer(server.name());
  Display* display = observer.display();
  const std::pair<const char*, geometry::Box> made[] = {{"LEFT", {0, 0, 640, 1024}}, {"RIGHT", {640, 100, 640, 924}}};
  for (const auto& [name, box] : made) {
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
    monitor->name = XInternAtom(display, name, False);
    monitor->x = static_cast<int>(box.x);
    monitor->y = static_cast<int>(box.y);
    monitor->width = static_cast<int>(box.width);
    monitor->height = static_cast<int>(box.height);
    monitor->mwidth = monitor->width / 4;
    monitor->mheight = monitor->height / 4;
    XRRSetMonitor(display, DefaultRootWindow(display), monitor);
    XRRFreeMonitors(monitor);
  }
  XSync(display, False);
  // In the server's order: those made by clients first.
  check::Report expected = checkPosting(server.name());
  expected.outputs.insert(expected.outputs.begin(), {{"LEFT", made[0].second, 1}, {"RIGHT", made[1].second, 1}});
  expectReport(CHECK_PATH, env({"DISPLAY=" + server.name()}), expected);
}

// Each way of not posting gets its own reason, on one line of standard
// error, and status 1.
TEST_F(CheckOnX, SaysWhyEventsWouldGoNowhere) {
  struct Case {
    const char* what;
    std::vector<std::string> display;  // DISPLAY, or nothing to unset it
    check::Report report;
  };
  std::string cookies = ::testing::TempDir() + "check_cookie_" + std::to_string(getpid());
  writeCookieFile(cookies);
  // A server that wants a cookie the check does not have, one without the
  // extension that posts, and one with two screens.
  XServer refusing({"-auth", cookies});
  // A server whose reason would colour the terminal and ring its bell.
  x11_testing::FakeXServer hostile = x11_testing::FakeXServer::refusing("go\x1b[31m away\a");
  XServer withoutXTest({"-extension", "XTEST"});
  XServer oneScreen;
  XServer twoScreens({"-screen", "1", "640x480x24"});
  const std::string one = oneScreen.name(), two = twoScreens.name();
  const Case cases[] = {
      {"nothing configured", {"DISPLAY"}, checkFailing("", "no display or compositor configured: set WAYLAND_DISPLAY or DISPLAY")},
      // Display 65000 is unused.
      {"no such display",
       {"DISPLAY=:65000"},
       checkFailing(":65000", "no X server answers at display :65000: check that DISPLAY names a running server (such as :0)")},
      {"no such display or screen",
       {"DISPLAY=:65000.1"},
       checkFailing(":65000.1",
               "no X server answers at display :65000.1: check that DISPLAY names a running server (such as :0)")},
      {"not a display name",
       {"DISPLAY=nonsense"},
       checkFailing("nonsense", "no X server answers at display nonsense: check that DISPLAY names a running server (such as :0)")},
      {"refused",
       {"DISPLAY=" + refusing.name()},
       checkFailing(refusing.name(), "X display " + refusing.name() +
                                    " refused the connection (Authorization required, but no authorization "
                                    "protocol specified): XAUTHORITY (or ~/.Xauthority) must hold the display's "
                                    "cookie")},
      // In words the check prints the reason escaped (check::words); in
      // JSON, as it is.
      {"refused with control bytes",
       {"DISPLAY=" + hostile.name()},
       checkFailing(hostile.name(), "X display " + hostile.name() +
                                    " refused the connection (go\x1b[31m away\a): XAUTHORITY (or ~/.Xauthority) "
                                    "must hold the display's cookie")},
      {"no XTEST",
       {"DISPLAY=" + withoutXTest.name()},
       checkFailing(withoutXTest.name(), "X display " + withoutXTest.name() +
                                        " has no XTEST extension, which input-injector posts through: start the "
                                        "server with it")},
      {"no such screen",
       {"DISPLAY=" + one + ".3"},
       checkFailing(one + ".3", "X display " + one + " has no screen 3: set DISPLAY to its one screen, " + one + ".0")},
      {"no such screen of two",
       {"DISPLAY=" + two + ".2"},
       checkFailing(two + ".2", "X display " + two + " has no screen 2: set DISPLAY to one of its screens, " + two +
                               ".0 to " + two + ".1")},
  };
  for (const Case& c : cases) expectReport(CHECK_PATH, env(c.display), c.report, c.what);
  std::remove(cookies.c_str());
  // Those bytes never reach the terminal as they are.
  auto printed = process_testing::run(CHECK_PATH, "", env({"DISPLAY=" + hostile.name()}));
  EXPECT_NE(printed.err.find("(go\\x1B[31m away\\x07)"), std::string::npos) << printed.err;
  EXPECT_EQ(printed.err.find_first_of("\x1b\a"), std::string::npos) << printed.err;
}

// The check's own arguments; the product takes none.
TEST_F(CheckOnX, HelpVersionAndUnknownArguments) {
  auto help = process_testing::run(CHECK_PATH, "", env({"DISPLAY"}), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: input-injector-check [--json] [--ask-now]\n")) << help.out;
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  auto version = process_testing::run(CHECK_PATH, "", env({"DISPLAY"}), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "input-injector-check " INJECTOR_VERSION "\n");
  EXPECT_EQ(version.err, "");
  for (std::string unknown : {"--jsn", "-h", "json", ""}) {
    auto outcome = process_testing::run(CHECK_PATH, "", env({"DISPLAY"}), {"--json", unknown});
    EXPECT_EQ(outcome.status, 2) << unknown;
    EXPECT_EQ(outcome.out, "") << unknown;
    EXPECT_EQ(outcome.err, "input-injector-check: unknown argument \"" + unknown + "\" (--help lists them)\n")
        << unknown;
  }
}

}  // namespace
