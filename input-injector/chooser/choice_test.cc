// Which backend the Linux product picks, as input-injector-check reports it
// (in words and as JSON) and as the product's events show it: a wlroots
// compositor first, X when the compositor lacks the protocols or does not
// answer (with a warning), and nothing when neither is there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "testing/check_run.h"
#include "testing/mutter/launch.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/product_expect.h"
#include "testing/process.h"
#include "testing/x11/x_check.h"
#include "testing/x11/launch.h"
#include "wayland/output_layout.h"

namespace {

using check_testing::expectReport;
using wayland_testing::Compositor;
using x11_testing::checkPosting;
using Env = std::vector<std::string>;

constexpr const char* kNoProtocols =
    " offers none of the protocols input-injector posts through: zwlr_virtual_pointer_manager_v1 and "
    "zwp_virtual_keyboard_manager_v1 (wlroots compositors: sway, Hyprland, river, Wayfire, labwc), "
    "org_kde_kwin_fake_input (KWin), org.gnome.Mutter.RemoteDesktop on the session bus (GNOME; no session bus "
    "reachable)";
constexpr const char* kOnlyX = "only X clients will see the events, not native Wayland windows: ";

// What the check reports for a wlroots compositor's outputs.
check::Report swayReport(const Compositor& sway, const std::string& layout, geometry::Box box,
                         std::vector<geometry::Output> outputs, const std::string& keymap = "the default keymap") {
  check::Report report;
  report.arrives = true;
  report.backend = "wlroots";
  report.socket = sway.directory() + "/" + sway.socket();
  report.text = "wayland compositor " + report.socket +
                ", zwlr_virtual_pointer_manager_v1 2, zwp_virtual_keyboard_manager_v1 1, seat seat0, " + keymap +
                ", layout " + layout;
  report.units = wayland::OutputLayout::units(false);
  report.layout = box;
  report.outputs = std::move(outputs);
  return report;
}

check::Report failing(const std::string& socket, const std::string& text) {
  check::Report report;
  report.socket = socket;
  report.text = text;
  return report;
}

using process_testing::plus;

process_testing::Exit check(const Env& env) { return process_testing::run(CHECK_PATH, "", env); }

// The product ended in time, with status 0 and in silence, and left X's
// pointer at (x, y).
void expectSilentEndAt(const process_testing::Exit& ended, const x11_testing::Observer& onX, int x, int y) {
  EXPECT_FALSE(ended.timedOut);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out + ended.err, "");
  int px = -1, py = -1;
  onX.pointer(px, py);
  EXPECT_EQ(px, x);
  EXPECT_EQ(py, y);
}

void expectSilentRun(const std::string& stream, const Env& env) {
  check_testing::expectSilentRun(PRODUCT_PATH, stream, env);
}

// sway, and cage from 0.2 on, which offers the virtual pointer and keyboard
// too: the product posts through them, not to X.
TEST(BackendChoice, AWlrootsCompositorComesFirst) {
  struct Case {
    wayland_testing::Launch launch;
    const char* layout;
    geometry::Box box;
  };
  std::vector<Case> cases = {{wayland_testing::sway(), "1280x1024 at 0,0 (1 output)", {0, 0, 1280, 1024}}};
  if (wayland_testing::cageHasVirtualInput())
    cases.push_back({wayland_testing::cage(), "1280x720 at 0,0 (1 output)", {0, 0, 1280, 720}});
  for (const Case& c : cases) {
    Compositor compositor(c.launch);
    x11_testing::XServer x;
    Env env = plus(compositor.clientEnvironment(), {"DISPLAY=" + x.name()});
    expectReport(CHECK_PATH, env, swayReport(compositor, c.layout, c.box, {{"HEADLESS-1", c.box, 1}}),
                 c.launch.argv[0]);

    // The product's moves reach the compositor's window, not the X screen.
    wayland_testing::Observer observer(compositor);
    x11_testing::Observer xObserver(x.name());
    xObserver.warpPointer(5, 5);
    wayland_testing::Product product(PRODUCT_PATH, compositor, observer, {"DISPLAY=" + x.name()});
    product.write("M 300 400\n");
    EXPECT_FALSE(observer.until("motion 300 400").empty()) << c.launch.argv[0];
    expectSilentEndAt(product.finish(), xObserver, 5, 5);
  }
}

// Every output in logical pixels, with its scale.
// They come in the order the compositor announces them: sway 1.10 announces
// the output it configured last first.
TEST(BackendChoice, TheCheckReportsEveryOutput) {
  Compositor sway(wayland_testing::sway({{1280, 1024, 0, 0, 1}, {1600, 1200, 1280, 100, 2}}));
  std::vector<geometry::Output> outputs = {{"HEADLESS-1", {0, 0, 1280, 1024}, 1},
                                        {"HEADLESS-2", {1280, 100, 800, 600}, 2}};
  if (wayland_testing::swayVersion() >= wayland_testing::Version{1, 10}) std::swap(outputs[0], outputs[1]);
  expectReport(CHECK_PATH, plus(sway.clientEnvironment(), {"DISPLAY"}),
               swayReport(sway, "2080x1024 at 0,0 (2 outputs)", {0, 0, 2080, 1024}, outputs));
}

TEST(BackendChoice, TheSeatsOwnKeymapIsKept) {
  Compositor sway(wayland_testing::sway());
  wayland_testing::Observer observer(sway);
  // A keyboard with a German layout on the seat: a product whose default
  // keymap xkbcommon compiles for that layout.
  wayland_testing::Product german(PRODUCT_PATH, sway, observer, {"DISPLAY", "XKB_DEFAULT_LAYOUT=de"});
  // Its keyboard appears at its first key.
  wayland_testing::probeKeyboard(german, observer);
  // A second product takes the seat's keymap: the key right of T is Z there.
  wayland_testing::Product product(PRODUCT_PATH, sway, observer, {"DISPLAY"});
  product.write("K 16 1\nK 16 0\n");
  auto seen = observer.until("key 21 0");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "key 21 0 z") << wayland_testing::joined(seen);
  auto outcome = check(plus(sway.clientEnvironment(), {"DISPLAY"}));
  EXPECT_NE(outcome.out.find(", the seat's keymap, "), std::string::npos) << outcome.out;
  for (auto* p : {&product, &german}) {
    auto ended = p->finish();
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.out + ended.err, "");
  }
}

// On a seat without a keyboard the keys go with the default keymap: what
// xkbcommon would say of the environment's names stays unwritten, names that
// do not compile give way to xkbcommon's own defaults so that keys still
// arrive, and the check says which keymap it is and why.
TEST(BackendChoice, TheDefaultKeymapSurvivesABadEnvironment) {
  struct Case {
    Env variables;
    std::string keymap;
  };
  const Case cases[] = {
      {{"XKB_DEFAULT_LAYOUT=nosuch", "XKB_LOG_LEVEL=debug"},
       "the default keymap (XKB_DEFAULT_LAYOUT=nosuch does not compile: English (US) instead)"},
      {{"XKB_DEFAULT_LAYOUT=nosuch", "XKB_DEFAULT_VARIANT=\x1b[31m"},
       "the default keymap (XKB_DEFAULT_LAYOUT=nosuch, XKB_DEFAULT_VARIANT=\x1b[31m do not compile: English (US) "
       "instead)"},
      {{"XKB_DEFAULT_OPTIONS=nosuch:opt"}, "the default keymap"},
      {{"XKB_LOG_LEVEL=debug", "XKB_LOG_VERBOSITY=10"}, "the default keymap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables[0]);
    Compositor sway(wayland_testing::sway());
    Env env = plus(c.variables, {"DISPLAY"});
    expectReport(CHECK_PATH, plus(sway.clientEnvironment(), env),
                 swayReport(sway, "1280x1024 at 0,0 (1 output)", {0, 0, 1280, 1024},
                            {{"HEADLESS-1", {0, 0, 1280, 1024}, 1}}, c.keymap),
                 c.variables[0]);
    wayland_testing::Observer observer(sway);
    wayland_testing::Product product(PRODUCT_PATH, sway, observer, env);
    wayland_testing::probeKeyboard(product, observer);
    // The key right of T is Y on us.
    product.write("K 16 1\nK 16 0\n");
    auto seen = observer.until("key 21 0");
    ASSERT_FALSE(seen.empty()) << sway.log();
    EXPECT_EQ(seen.back(), "key 21 0 y") << wayland_testing::joined(seen);
    wayland_testing::expectSilentEnd(product);
  }
}

// A compositor that offers none of the protocols: cage before 0.2; with
// cage 0.2, which offers both virtual input managers, mutter, with the
// product pointed at a session bus that is not there, so that mutter's
// remote desktop is out of its reach.
class WithoutProtocols {
 public:
  WithoutProtocols() {
    if (!wayland_testing::cageHasVirtualInput())
      cage_.emplace(wayland_testing::cage());
    else
      mutter_.emplace();
  }
  const Compositor& compositor() const { return cage_ ? *cage_ : mutter_->compositor(); }
  // For a client of it.
  Env clientEnvironment() const {
    Env env = compositor().clientEnvironment();
    if (mutter_) env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + compositor().directory() + "/nothing");
    return env;
  }

 private:
  std::optional<Compositor> cage_;
  std::optional<mutter_testing::Mutter> mutter_;
};

// X is chosen, and the check warns that native Wayland windows will not see
// the events; without X, one line says what the compositor lacks.
TEST(BackendChoice, ACompositorWithoutTheProtocolsFallsBackToX) {
  WithoutProtocols without;
  const Compositor& compositor = without.compositor();
  x11_testing::XServer x;
  Env env = plus(without.clientEnvironment(), {"DISPLAY=" + x.name()});
  const std::string socket = compositor.directory() + "/" + compositor.socket();
  check::Report onX = checkPosting(x.name());
  onX.warning = kOnlyX + ("wayland compositor " + socket + kNoProtocols);
  expectReport(CHECK_PATH, env, onX);

  x11_testing::Observer xObserver(x.name());
  expectSilentRun("M 321 234\n", env);
  int px = -1, py = -1;
  xObserver.pointer(px, py);
  EXPECT_EQ(px, 321);
  EXPECT_EQ(py, 234);

  expectReport(CHECK_PATH, plus(without.clientEnvironment(), {"DISPLAY"}),
               failing(socket, "wayland compositor " + socket + kNoProtocols + check_testing::uinputLack()));
  expectSilentRun("M 1 2\nD 0 1 2\nU 0 1 2\nK 0 1\nK 0 0\nW 30\n", plus(without.clientEnvironment(), {"DISPLAY"}));
}

// A compositor that WAYLAND_DISPLAY names and that does not answer is told
// as such, with where the library looked; one not named is "nothing
// configured".
TEST(BackendChoice, NeitherReachable) {
  char pattern[] = "/tmp/wayland-none-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  std::string empty = pattern;
  const std::string nothing = "no display or compositor configured: set WAYLAND_DISPLAY or DISPLAY";
  const std::string named = " (WAYLAND_DISPLAY=wayland-9 in XDG_RUNTIME_DIR): check that WAYLAND_DISPLAY names a "
                            "running compositor's socket";
  struct Case {
    Env env;
    check::Report report;
  };
  const Case cases[] = {
      {{"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}, failing("", nothing)},
      {{"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + empty}, failing("", nothing)},
      {{"WAYLAND_DISPLAY=wayland-9", "XDG_RUNTIME_DIR=" + empty},
       failing(empty + "/wayland-9", "no Wayland compositor answers at " + empty + "/wayland-9" + named)},
      {{"WAYLAND_DISPLAY=" + empty + "/nothing", "XDG_RUNTIME_DIR"},
       failing(empty + "/nothing", "no Wayland compositor answers at " + empty +
                                       "/nothing (WAYLAND_DISPLAY): check that it names a running compositor's "
                                       "socket")},
      {{"WAYLAND_DISPLAY=wayland-9", "XDG_RUNTIME_DIR"},
       failing("wayland-9", "no Wayland compositor reached at WAYLAND_DISPLAY=wayland-9: XDG_RUNTIME_DIR is not "
                            "set, and the library looks for the socket there (set it to the compositor's "
                            "directory, such as /run/user/" + std::to_string(getuid()) + ")")},
      {{"WAYLAND_SOCKET=99", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + empty},
       failing("", "WAYLAND_SOCKET=99 is not a connection to a Wayland compositor: unset it, or start this "
                   "program from the compositor that handed it over")},
  };
  for (const Case& c : cases) {
    Env env = plus(c.env, {"DISPLAY"});
    expectReport(CHECK_PATH, env, c.report, c.env[0]);
    expectSilentRun("M 1 2\nD 0 1 2\nU 0 1 2\nK 0 1\nK 0 0\nW 30\nM nan 4\n", env);
  }

  // With X the product posts there, and the check says that a compositor
  // was named and not reached.
  x11_testing::XServer x;
  check::Report onX = checkPosting(x.name());
  onX.warning = kOnlyX + ("no Wayland compositor answers at " + empty + "/wayland-9" + named);
  expectReport(CHECK_PATH, {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY=wayland-9", "XDG_RUNTIME_DIR=" + empty}, onX);
  // Not named, nothing at wayland-0: X alone, with no warning.
  expectReport(CHECK_PATH, {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + empty},
               checkPosting(x.name()));
  rmdir(pattern);
}

// A stream the host left closed, or a stale WAYLAND_SOCKET that names one,
// never becomes a server connection: the program would read the protocol
// as its commands, or write its report into the server.
TEST(BackendChoice, StandardStreamsStayThePrograms) {
  x11_testing::XServer x;
  Compositor sway(wayland_testing::sway());
  const Env onX = {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY"};
  process_testing::Launch closedInput;
  closedInput.in = process_testing::closedStream();
  for (const Env& env : {onX, plus(sway.clientEnvironment(), {"DISPLAY"})}) {
    closedInput.env = env;
    process_testing::Child product(PRODUCT_PATH, closedInput);
    process_testing::Exit ended = product.finish(10000);
    EXPECT_FALSE(ended.timedOut) << env[0];
    EXPECT_EQ(ended.status, 0) << env[0];
    EXPECT_EQ(ended.out + ended.err, "") << env[0];
  }

  // WAYLAND_SOCKET=0: the commands on standard input reach X.
  x11_testing::Observer observer(x.name());
  process_testing::Child product(PRODUCT_PATH, plus(onX, {"WAYLAND_SOCKET=0"}));
  product.write("M 17 23\n");
  expectSilentEndAt(product.finish(10000), observer, 17, 23);

  // WAYLAND_SOCKET=1: the check's report is on standard output, not in
  // the X connection; without X it says why no compositor was taken.
  expectReport(CHECK_PATH, plus(onX, {"WAYLAND_SOCKET=1"}), checkPosting(x.name()));
  expectReport(CHECK_PATH, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET=1"},
               failing("", "WAYLAND_SOCKET=1 names standard output, not a connection to a Wayland compositor: unset "
                           "it, or start this program from the compositor that handed it over"));
}

}  // namespace
