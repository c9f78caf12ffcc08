// Start-up always ends: a server that accepts the connection and never
// answers (a silent X socket, a silent Wayland socket, a stopped sway, a
// stopped mutter) is given up at its share of the start-up's bound. The
// product then reads all its input and ends silently with status 0, the
// check names the server and how long it had, and input-injector-text ends
// with status 1 and one line. A silent compositor before a live X server
// leaves the events to X.
// GoogleTest first: Xlib's macros (None, Bool, True) would break it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/report.h"
#include "testing/mutter/launch.h"
#include "testing/process.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/fake_compositor.h"
#include "testing/x11/fake_x_server.h"
#include "testing/x11/x_check.h"
#include "testing/x11/launch.h"

namespace {

using Env = std::vector<std::string>;
using process_testing::Exit;
using process_testing::plus;

// Far past the bound of six seconds: a bound on hanging, not a timing.
constexpr int kPatienceMs = 30000;

// None of the machine's own servers or buses, whatever it runs.
const Env kNothing = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                      "XAUTHORITY=/nonexistent"};

// More input than a pipe holds, so that it is read only once start-up has
// ended, and a program that stops reading leaves some unwritten.
std::string stream() {
  std::string lines;
  while (lines.size() < 256 * 1024) lines += "M 10 10\nD 0 10 10\nU 0 10 10\nK 56 1\nK 56 0\nW -30\n";
  return lines;
}

// The program run on this input with this environment, to its end, or
// killed at kPatienceMs (timedOut); `wrote` tells whether it took all of it.
Exit runBounded(const std::string& path, const std::string& input, const Env& env, const Env& args = {},
                   bool* wrote = nullptr) {
  process_testing::Child child(path, env, args);
  bool all = child.write(input);
  if (wrote) *wrote = all;
  return child.finish(kPatienceMs);
}

// The three programs where this server does not answer, which the check
// reports so.
void expectGivenUp(const Env& env, const check::Report& expected, const std::string& what) {
  SCOPED_TRACE(what);
  bool wrote = false;
  auto product = runBounded(PRODUCT_PATH, stream(), env, {}, &wrote);
  ASSERT_FALSE(product.timedOut) << "the product did not end";
  EXPECT_TRUE(wrote) << "the product did not read all its input";
  EXPECT_EQ(product.status, 0);
  EXPECT_EQ(product.out + product.err, "");

  auto words = runBounded(CHECK_PATH, "", env);
  ASSERT_FALSE(words.timedOut) << "the check did not end";
  EXPECT_EQ(words.status, 1);
  EXPECT_EQ(words.out, "");
  EXPECT_EQ(words.err, check::words(expected) + "\n");
  auto json = runBounded(CHECK_PATH, "", env, {"--json"});
  ASSERT_FALSE(json.timedOut) << "the check --json did not end";
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out, check::json(expected) + "\n");
  EXPECT_EQ(json.err, "");

  auto text = runBounded(TEXT_PATH, "", env, {"hello"});
  ASSERT_FALSE(text.timedOut) << "input-injector-text did not end";
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, "input-injector-text: " + expected.text + "\n");
}

check::Report silentCompositor(const std::string& socket) {
  check::Report report;
  report.socket = socket;
  report.text = "wayland compositor " + socket + " did not answer within 3 s";
  return report;
}

TEST(StartUpBound, ASilentXSocketIsGivenUp) {
  x11_testing::FakeXServer silent = x11_testing::FakeXServer::silent();
  Env env = plus(kNothing, {"DISPLAY=" + silent.name(), "XDG_RUNTIME_DIR=" + ::testing::TempDir()});
  expectGivenUp(env,
                x11_testing::checkFailing(silent.name(), "X display " + silent.name() + " did not answer within 3 s"),
                "a silent X socket");
}

TEST(StartUpBound, ASilentWaylandSocketIsGivenUp) {
  wayland_testing::SilentCompositor silent;
  expectGivenUp(plus(kNothing, silent.clientEnvironment()), silentCompositor(silent.path()),
                "a silent Wayland socket");
}

TEST(StartUpBound, AStoppedSwayIsGivenUp) {
  wayland_testing::Compositor sway(wayland_testing::sway());
  sway.pause();
  expectGivenUp(plus(kNothing, sway.clientEnvironment()), silentCompositor(sway.directory() + "/" + sway.socket()),
                "a stopped sway");
  sway.resume();
}

TEST(StartUpBound, AStoppedMutterIsGivenUp) {
  mutter_testing::Mutter mutter;
  mutter.pauseMutter();
  const wayland_testing::Compositor& compositor = mutter.compositor();
  expectGivenUp(plus(kNothing, mutter.clientEnvironment()),
                silentCompositor(compositor.directory() + "/" + compositor.socket()), "a stopped mutter");
  mutter.resumeMutter();
}

TEST(StartUpBound, ASilentCompositorLeavesTheEventsToX) {
  wayland_testing::SilentCompositor silent;
  x11_testing::XServer server;
  Env env = plus(kNothing, plus(silent.clientEnvironment(), {"DISPLAY=" + server.name()}));

  x11_testing::Observer observer(server.name());
  auto recorded = observer.record(
      PRODUCT_PATH, [](process_testing::Child& child) { child.write("M 10 10\nD 0 10 10\nU 0 10 10\n"); },
      x11_testing::Record::KeysAndButtons, env);
  EXPECT_EQ(recorded.outcome.status, 0);
  EXPECT_EQ(recorded.outcome.out + recorded.outcome.err, "");
  const std::vector<x11_testing::Seen> expected = {{ButtonPress, 1, 0, 10, 10},
                                                     {ButtonRelease, 1, Button1Mask, 10, 10}};
  EXPECT_EQ(recorded.events, expected) << x11_testing::describe(recorded.events);

  check::Report report = x11_testing::checkPosting(server.name());
  report.warning = "only X clients will see the events, not native Wayland windows: " +
                   silentCompositor(silent.path()).text;
  auto json = runBounded(CHECK_PATH, "", env, {"--json"});
  ASSERT_FALSE(json.timedOut) << "the check did not end";
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, check::json(report) + "\n");
}

}  // namespace
