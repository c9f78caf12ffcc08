// Which backend the Linux product picks, as input-injector-check reports it
// and as the product's events show it: a wlroots compositor first, X when
// the compositor lacks the protocols, and nothing when neither is there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "compositor.h"
#include "observer.h"
#include "process.h"
#include "x_server.h"

namespace {

using wayland_testing::Compositor;
using Env = std::vector<std::string>;

Env plus(Env env, const Env& more) {
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

testing_process::Outcome check(const Env& env) { return testing_process::run(CHECK_PATH, "", env); }

void expectSilentRun(const std::string& stream, const Env& env) {
  auto outcome = testing_process::run(PRODUCT_PATH, stream, env);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

TEST(BackendChoice, AWlrootsCompositorComesFirst) {
  Compositor sway(wayland_testing::sway());
  xtest_testing::XServer x;
  Env env = plus(sway.clientEnvironment(), {"DISPLAY=" + x.name()});
  auto outcome = check(env);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "wayland compositor " + sway.directory() + "/" + sway.socket() +
                             ", zwlr_virtual_pointer_manager_v1 2, zwp_virtual_keyboard_manager_v1 1, seat "
                             "seat0, the default keymap, layout 1280x1024 at 0,0 (1 output)\n");

  // The product's moves reach the compositor's window, not the X screen.
  wayland_testing::Observer observer(sway);
  xtest_testing::Observer xObserver(x.name());
  xObserver.warpPointer(5, 5);
  wayland_testing::Product product(PRODUCT_PATH, sway, observer, {"DISPLAY=" + x.name()});
  product.write("M 300 400\n");
  EXPECT_FALSE(observer.until("motion 300 400").empty());
  auto ended = product.finish();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out + ended.err, "");
  int px = -1, py = -1;
  xObserver.pointer(px, py);
  EXPECT_EQ(px, 5);
  EXPECT_EQ(py, 5);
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

TEST(BackendChoice, ACompositorWithoutTheProtocolsFallsBackToX) {
  Compositor cage(wayland_testing::cage());
  xtest_testing::XServer x;
  Env env = plus(cage.clientEnvironment(), {"DISPLAY=" + x.name()});
  auto outcome = check(env);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(outcome.out.starts_with("x11 display " + x.name() + ", XTEST ")) << outcome.out;

  xtest_testing::Observer xObserver(x.name());
  expectSilentRun("M 321 234\n", env);
  int px = -1, py = -1;
  xObserver.pointer(px, py);
  EXPECT_EQ(px, 321);
  EXPECT_EQ(py, 234);

  // Without X, the check says what is missing and what to do.
  outcome = check(plus(cage.clientEnvironment(), {"DISPLAY"}));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "wayland compositor " + cage.directory() + "/" + cage.socket() +
                             " offers neither zwlr_virtual_pointer_manager_v1 nor "
                             "zwp_virtual_keyboard_manager_v1: use a wlroots compositor (sway, Hyprland, "
                             "river, Wayfire, labwc), whose virtual input protocols it needs; "
                             "wayland compositor " + cage.directory() + "/" + cage.socket() +
                             " offers no org_kde_kwin_fake_input: KWin offers it only to a program "
                             "whose desktop entry has X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input "
                             "and Exec= the program's path (the package installs them)\n");
  expectSilentRun("M 1 2\nD 0 1 2\nU 0 1 2\nK 0 1\nK 0 0\nW 30\n", plus(cage.clientEnvironment(), {"DISPLAY"}));
}

TEST(BackendChoice, NeitherReachable) {
  char pattern[] = "/tmp/wayland-none-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  std::string empty = pattern;
  const Env environments[] = {
      {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
      {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + empty},
      {"DISPLAY", "WAYLAND_DISPLAY=wayland-9", "XDG_RUNTIME_DIR=" + empty},
      {"DISPLAY", "WAYLAND_DISPLAY=" + empty + "/nothing", "XDG_RUNTIME_DIR"},
  };
  for (const Env& env : environments) {
    auto outcome = check(env);
    EXPECT_EQ(outcome.status, 1) << env[1];
    EXPECT_EQ(outcome.out, "") << env[1];
    EXPECT_EQ(outcome.err, "no display or compositor configured: set WAYLAND_DISPLAY or DISPLAY\n") << env[1];
    expectSilentRun("M 1 2\nD 0 1 2\nU 0 1 2\nK 0 1\nK 0 0\nW 30\nM nan 4\n", env);
  }
  rmdir(pattern);
}

}  // namespace
