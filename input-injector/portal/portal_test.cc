// The product through the real RemoteDesktop portal: GNOME Shell with
// xdg-desktop-portal and GNOME's backend, the product on a bus proxy that
// shows it the portal alone, as a Flatpak's does, and a person who answers
// the dialog through input the rig posts (testing/portal/). Consent once,
// then the contract's cases; the token's life; a refusal; no line lost
// while the dialog waits; and the product in a bubblewrap sandbox.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/check_run.h"
#include "testing/portal/launch.h"
#include "testing/process.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/product_expect.h"

namespace {

namespace fs = std::filesystem;
using mutter_testing::Mutter;
using portal_testing::Answer;
using portal_testing::Proxy;
using namespace wayland_testing;
using Lines = std::vector<std::string>;

std::string contents(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t mode(const fs::path& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class Portal : public ::testing::Test {
 protected:
  explicit Portal(const std::vector<mutter_testing::Monitor>& monitors = {mutter_testing::Monitor{}})
      : desktop{monitors, portal_testing::gnomeShellWithPortal()} {}

  void SetUp() override {
    char name[] = "/tmp/injector-portal-state-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    state_ = name;
    // The observer has the keyboard from here on, until a dialog takes it.
    observer.drain(500);
  }
  void TearDown() override { fs::remove_all(state_); }

  // The product's environment: the compositor, the proxied bus and a state
  // directory of the test's own.
  std::vector<std::string> productEnvironment(const Proxy& bus) const {
    std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "XDG_STATE_HOME=" + state_.string(),
                                 "DISPLAY"};
    // The portal's Notify calls, where it has ConnectToEIS too.
    env.push_back(notify_ ? "INPUT_INJECTOR_PORTAL_TRANSPORT=notify" : "INPUT_INJECTOR_PORTAL_TRANSPORT");
    return env;
  }
  std::vector<std::string> environment(const Proxy& bus) const {
    return process_testing::plus(desktop.compositor().clientEnvironment(), productEnvironment(bus));
  }
  fs::path tokenFile() const { return state_ / "input-injector/portal-restore-token"; }

  // The check asked to collect consent now, the person answering as told;
  // the check's end, and whether a dialog came.
  process_testing::Exit consent(const Proxy& bus, Answer answer, bool& asked, Lines& seen) {
    process_testing::Child check(CHECK_PATH, environment(bus), {"--ask-now", "--json"});
    asked = person.answer(observer, answer, seen);
    return check.finish(90'000);
  }

  void consentOnceThenTheCases();

  bool notify_ = false;
  Mutter desktop;
  Proxy proxy{desktop, "proxy-bus"};
  // On the first monitor, where the dialog appears.
  Observer observer{desktop.compositor(), 0};
  portal_testing::Person person{desktop};
  fs::path state_;
};

// What the check says before any consent: the portal, its transport and
// that the next run will ask, in words and as JSON; and no dialog.
check::Report beforeConsent(const std::string& transport = "EIS") {
  check::Report report;
  report.arrives = true;
  report.backend = "portal";
  report.path = "portal (" + transport + ")";
  report.consent = "consent needed";
  report.text = report.path +
                " RemoteDesktop portal 2 on the session bus, consent needed (the next run shows the desktop's "
                "dialog; input-injector-check --ask-now asks now)";
  return report;
}

TEST_F(Portal, ConsentOnceThenTheCasesWithNoDialog) { consentOnceThenTheCases(); }

// The Notify calls, with a screen cast stream of the monitor that the
// person shares in the same dialog: the same cases.
TEST_F(Portal, ConsentOnceThenTheCasesThroughTheNotifyCalls) {
  notify_ = true;
  consentOnceThenTheCases();
}

void Portal::consentOnceThenTheCases() {
  const std::string transport = notify_ ? "Notify*" : "EIS";
  check_testing::expectReport(CHECK_PATH, environment(proxy), beforeConsent(transport), "before consent");
  EXPECT_TRUE(observer.drain(500).empty()) << "the check showed a dialog";

  bool asked = false;
  Lines seen;
  auto granted = consent(proxy, Answer::allow, asked, seen);
  ASSERT_TRUE(asked) << joined(seen) << portal_testing::portalLog(desktop);
  EXPECT_EQ(granted.status, 0) << granted.err << joined(seen) << "\nthen: " << joined(observer.drain(300))
                               << portal_testing::portalLog(desktop);
  EXPECT_NE(granted.out.find("\"path\":\"portal (" + transport + ")\""), std::string::npos) << granted.out;
  EXPECT_NE(granted.out.find("\"consent\":\"restore token held\""), std::string::npos) << granted.out;
  // The EIS regions, or the streams as the outputs.
  if (notify_)
    EXPECT_NE(granted.out.find("\"outputs\":[{\"name\":\"stream "), std::string::npos) << granted.out;
  else
    EXPECT_NE(granted.out.find("\"regions\":[{\"name\":"), std::string::npos) << granted.out;
  // The token, kept privately.
  std::string token = contents(tokenFile());
  ASSERT_EQ(token.size(), 37u) << token;
  EXPECT_EQ(mode(tokenFile()), 0600u);
  EXPECT_EQ(mode(tokenFile().parent_path()), 0700u);

  check::Report held = beforeConsent(transport);
  held.consent = "restore token held";
  held.text =
      held.path + " RemoteDesktop portal 2 on the session bus, restore token held (" + tokenFile().string() + ")";
  check_testing::expectReport(CHECK_PATH, environment(proxy), held, "with the token");

  // The next run starts with the token: no dialog takes the keyboard.
  observer.drain(300);
  std::optional<Product> product;
  product.emplace(PRODUCT_PATH, desktop.compositor(), observer, productEnvironment(proxy), 640, 360);
  for (const std::string& line : product->startUp()) EXPECT_NE(line, "keyboard_leave") << joined(product->startUp());
  product->write(kFence);
  observer.drain(500);
  expectPositions(*product, observer, {0, 0, 1280, 720}, false);
  expectButtons(*product, observer);
  Lines keys = only(exchange(*product, observer, "K 56 1\nK 0 1\nK 0 0\nK 56 0\nK 36 1\nK 36 0\n"), {"key ", "modifiers"});
  EXPECT_EQ(keys, (Lines{"key 42 1 Shift_L", "modifiers 1 0 0 0", "key 30 1 A", "key 30 0 A", "key 42 0 Shift_L",
                         "modifiers 0 0 0 0", "key 28 1 Return", "key 28 0 Return"}))
      << joined(keys);
  // Whole clicks of 10 pixels, one scroll of 120 each, the rest carried to
  // the next line that turns the same way: 10 up; 5 and 5 up; 15 down, of
  // which 5 are carried; 30 down and the 5.
  Lines wheel = only(exchange(*product, observer, "W 10\nW 5\nW 0\nW 5\nW -15\nW -30\n"), {"axis_value120"});
  EXPECT_EQ(wheel, (Lines{"axis_value120 0 -120", "axis_value120 0 -120", "axis_value120 0 120", "axis_value120 0 120",
                          "axis_value120 0 120", "axis_value120 0 120"}))
      << joined(wheel);
  // The end of a long stream arrives.
  std::string stream;
  for (int i = 0; i < 2000; ++i) stream += "M " + std::to_string(100 + i % 500) + " 300\n";
  stream += "M 777 333\n";
  Lines motions = only(exchange(*product, observer, stream), {"motion"});
  ASSERT_FALSE(motions.empty());
  EXPECT_EQ(motions.back(), "motion 777 333");
  expectSilentEnd(*product);
  product.reset();
  // The token that came back took the old one's place: GNOME hands the
  // same one back.
  std::string next = contents(tokenFile());
  EXPECT_EQ(next.size(), 37u) << next;

  // The end of the input, right after a long stream: the session ends only
  // once the last event has arrived.
  observer.drain(300);
  process_testing::Child last(PRODUCT_PATH, environment(proxy));
  last.write(stream + "K 0 1\nK 0 0\n");
  auto ended = last.finish(60'000);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out + ended.err, "");
  EXPECT_FALSE(observer.until("key 30 0 a", 10'000).empty()) << "the last key never arrived";
}

// The portal's bus gone mid-stream, as when the host's sandbox or session
// ends: the rest is dropped, silently, and the product still reads its
// input to the end.
TEST_F(Portal, TheBusGoneMidStreamThroughTheNotifyCalls) {
  notify_ = true;
  bool asked = false;
  Lines seen;
  ASSERT_EQ(consent(proxy, Answer::allow, asked, seen).status, 0) << joined(seen);
  observer.drain(300);
  Product product(PRODUCT_PATH, desktop.compositor(), observer, productEnvironment(proxy), 640, 360);
  exchange(product, observer, "M 10 10\n");
  ASSERT_EQ(kill(proxy.pid(), SIGKILL), 0);
  std::string stream;
  for (int i = 0; i < 2000; ++i) stream += "M " + std::to_string(100 + i % 500) + " 300\n";
  product.write(stream);
  expectSilentEnd(product);
}

// Two monitors, 1280x720 and 800x600 beside it at 1280,0: the person
// shares both in the dialog, each a stream of its own, and the Notify calls
// place each position on its stream.
class PortalOnTwoMonitors : public Portal {
 protected:
  PortalOnTwoMonitors() : Portal({{1280, 720}, {800, 600}}) { notify_ = true; }
};

TEST_F(PortalOnTwoMonitors, TheNotifyCallsReachBoth) {
  Observer second(desktop.compositor(), 1);
  ASSERT_EQ(second.width(), 800);
  observer.drain(300);
  process_testing::Child check(CHECK_PATH, environment(proxy), {"--ask-now", "--json"});
  Lines seen;
  bool asked = person.answer(observer, Answer::allow, seen, 30'000, 2);
  auto granted = check.finish(90'000);
  ASSERT_TRUE(asked) << joined(seen) << portal_testing::portalLog(desktop);
  ASSERT_EQ(granted.status, 0) << granted.out << granted.err << portal_testing::portalLog(desktop);
  EXPECT_NE(granted.out.find("\"path\":\"portal (Notify*)\""), std::string::npos) << granted.out;
  EXPECT_NE(granted.out.find("\"layout\":{\"x\":0,\"y\":0,\"width\":2080,\"height\":720}"), std::string::npos)
      << granted.out;

  // With the token, no dialog: both streams come back with the grant.
  observer.drain(300);
  Product product(PRODUCT_PATH, desktop.compositor(), observer, productEnvironment(proxy), 640, 360);
  for (const std::string& line : product.startUp()) EXPECT_NE(line, "keyboard_leave") << joined(product.startUp());
  // The keyboard goes to the window that was clicked last.
  product.write("D 0 5 5\nU 0 5 5\n" + std::string(kFence));
  observer.drain(500);
  second.drain(300);
  expectTwoMonitors(product, observer, second);
  expectSilentEnd(product);
}

// A grant of input with no monitor (the permission store's entry for the
// token made one, as GNOME's dialog does not let a person make it): input
// the Notify calls have no place for, taken as a refusal that keeps no
// token.
TEST_F(PortalOnTwoMonitors, AGrantWithNoMonitorIsARefusal) {
  process_testing::Child check(CHECK_PATH, environment(proxy), {"--ask-now", "--json"});
  Lines seen;
  bool asked = person.answer(observer, Answer::allow, seen, 30'000, 2);
  ASSERT_EQ(check.finish(90'000).status, 0) << joined(seen);
  ASSERT_TRUE(asked);
  std::string token = contents(tokenFile());
  token.pop_back();
  ASSERT_EQ(portal_testing::withholdMonitors(desktop, token), "");
  observer.drain(300);
  auto refused = process_testing::run(CHECK_PATH, "", environment(proxy), {"--ask-now", "--json"});
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("RemoteDesktop portal: the desktop's dialog shared no monitor"), std::string::npos)
      << refused.out << portal_testing::portalLog(desktop);
  for (const std::string& line : observer.drain(300)) EXPECT_NE(line, "keyboard_leave") << "a dialog came";
  EXPECT_FALSE(fs::exists(tokenFile()));
  check_testing::expectReport(CHECK_PATH, environment(proxy), beforeConsent("Notify*"), "after a grant with no monitor");
}

TEST_F(Portal, ARefusalIsReportedAndKeepsNoToken) {
  bool asked = false;
  Lines seen;
  auto refused = consent(proxy, Answer::refuse, asked, seen);
  ASSERT_TRUE(asked) << joined(seen) << portal_testing::portalLog(desktop);
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("the person refused remote interaction in the desktop's dialog"), std::string::npos)
      << refused.out;
  EXPECT_FALSE(fs::exists(tokenFile()));
  check_testing::expectReport(CHECK_PATH, environment(proxy), beforeConsent(), "after a refusal");
}

// Nobody at the desktop: start-up waits out its bound for the answer, and
// goes on to the next backend, saying why.
TEST_F(Portal, NobodyAnswersInTheBound) {
  auto started = std::chrono::steady_clock::now();
  auto unanswered = process_testing::run(CHECK_PATH, "", environment(proxy), {"--ask-now", "--json"});
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(unanswered.status, 1) << unanswered.out;
  EXPECT_NE(unanswered.out.find("nobody answered the desktop's dialog within 60 s (consent timed out)"),
            std::string::npos)
      << unanswered.out;
  EXPECT_GE(took, std::chrono::seconds(60));
  EXPECT_LT(took, std::chrono::seconds(75));
  EXPECT_FALSE(fs::exists(tokenFile()));
}

// A grant without input restores with no dialog, and is taken as a refusal:
// the token is dropped, and the next run asks.
TEST_F(Portal, AGrantWithoutInputIsARefusalAndKeepsNoToken) {
  bool asked = false;
  Lines seen;
  ASSERT_EQ(consent(proxy, Answer::allow, asked, seen).status, 0) << joined(seen);
  std::string token = contents(tokenFile());
  token.pop_back();
  ASSERT_EQ(portal_testing::withholdInput(desktop, token), "");
  observer.drain(300);
  auto refused = process_testing::run(CHECK_PATH, "", environment(proxy), {"--ask-now", "--json"});
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("the desktop's dialog granted no keyboard and pointer (devices 0"), std::string::npos)
      << refused.out;
  for (const std::string& line : observer.drain(300)) EXPECT_NE(line, "keyboard_leave") << "a dialog came";
  EXPECT_FALSE(fs::exists(tokenFile()));
  check_testing::expectReport(CHECK_PATH, environment(proxy), beforeConsent(), "after a grant without input");
}

TEST_F(Portal, ACorruptOrUnknownTokenAsksAgain) {
  fs::create_directories(tokenFile().parent_path());
  for (const char* kept : {"not a token at all\n", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d\n"}) {
    std::ofstream(tokenFile()) << kept;
    bool asked = false;
    Lines seen;
    auto granted = consent(proxy, Answer::allow, asked, seen);
    EXPECT_TRUE(asked) << kept << joined(seen) << portal_testing::portalLog(desktop);
    EXPECT_EQ(granted.status, 0) << kept << granted.out << granted.err;
    std::string token = contents(tokenFile());
    EXPECT_EQ(token.size(), 37u) << token;
    EXPECT_NE(token, kept);
    observer.drain(500);
  }
}

TEST_F(Portal, NoLineIsLostWhileTheDialogWaits) {
  process_testing::Child product(PRODUCT_PATH, environment(proxy));
  // Written before anyone answers: they wait in the pipe.
  std::string keys;
  for (int i = 0; i < 100; ++i) keys += "K 0 1\nK 0 0\n";
  product.write(keys + kFence);
  Lines seen;
  ASSERT_TRUE(person.answer(observer, Answer::allow, seen))
      << joined(seen) << portal_testing::portalLog(desktop);
  Lines after = observer.until("key 59 0", 30'000);
  int presses = 0;
  for (const std::string& line : after) presses += line == "key 30 1 a";
  EXPECT_EQ(presses, 100) << joined(after);
  auto end = product.finish(30'000);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.out + end.err, "");
}

// A Flatpak's sandbox: the product under bubblewrap with a /.flatpak-info
// that names its app, and the bus through the proxy, which the portal also
// sees as the app's. The portal comes first there.
TEST_F(Portal, InASandboxThePortalIsChosen) {
  Proxy sandboxBus{desktop, "sandbox-bus", true, "org.example.Host"};
  std::string dir = desktop.compositor().directory();
  std::string info = dir + "/sandbox-bus.flatpak-info";
  auto inSandbox = [&](const std::string& program, std::vector<std::string> args) {
    std::vector<std::string> argv =
        portal_testing::bubblewrap(info, {dir, state_.string(), fs::path(PRODUCT_PATH).parent_path().string()});
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  };
  std::vector<std::string> env = environment(sandboxBus);
  process_testing::Child check("bwrap", env, inSandbox(CHECK_PATH, {"--ask-now", "--json"}));
  Lines seen;
  bool asked = person.answer(observer, Answer::allow, seen);
  auto granted = check.finish(90'000);
  ASSERT_TRUE(asked) << joined(seen) << granted.out << granted.err << portal_testing::portalLog(desktop);
  EXPECT_EQ(granted.status, 0) << granted.out << granted.err;
  EXPECT_NE(granted.out.find("\"backend\":\"portal\""), std::string::npos) << granted.out;
  EXPECT_NE(granted.out.find("\"consent\":\"restore token held\""), std::string::npos) << granted.out;
  // The product posts there, with the token and no dialog.
  observer.drain(300);
  process_testing::Child product("bwrap", env, inSandbox(PRODUCT_PATH, {}));
  product.write("M 100 100\nK 0 1\nK 0 0\n" + std::string(kFence));
  Lines after = observer.until("key 59 0", 30'000);
  for (const std::string& line : after) EXPECT_NE(line, "keyboard_leave") << joined(after);
  EXPECT_NE(std::find(after.begin(), after.end(), "key 30 1 a"), after.end()) << joined(after);
  EXPECT_EQ(product.finish(30'000).status, 0);
}

// The sandbox without the portal: the proxy lets nothing through.
TEST_F(Portal, InASandboxWithoutThePortalTheCheckSaysWhy) {
  std::string dir = desktop.compositor().directory();
  portal_testing::writeFlatpakInfo(dir + "/none.flatpak-info", "org.example.Host");
  process_testing::Child closed("xdg-dbus-proxy", {}, {desktop.busAddress(), dir + "/closed-bus", "--filter"});
  for (int i = 0; i < 1000 && !fs::exists(dir + "/closed-bus"); ++i) usleep(10'000);
  std::vector<std::string> env = process_testing::plus(
      desktop.compositor().clientEnvironment(),
      {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/closed-bus", "XDG_STATE_HOME=" + state_.string(), "DISPLAY",
       "WAYLAND_DISPLAY"});
  std::vector<std::string> argv = portal_testing::bubblewrap(
      dir + "/none.flatpak-info", {dir, state_.string(), fs::path(CHECK_PATH).parent_path().string()});
  argv.push_back(CHECK_PATH);
  auto check = process_testing::run("bwrap", "", env, argv);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.err.find("inside a sandbox"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("org.freedesktop.portal.RemoteDesktop"), std::string::npos) << check.err;
  closed.finish(2000);
}

}  // namespace
