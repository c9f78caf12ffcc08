// The check, in words and JSON, on a compositor that has no seat until our
// pointer, and where a compositor keeps its virtual pointer and keyboard
// from the product and can be told: what opens the way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/report.h"
#include "testing/check_run.h"
#include "testing/process.h"
#include "testing/wayland/fake_compositor.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/observer.h"
#include "wayland/output_layout.h"

namespace {

using Env = std::vector<std::string>;
using process_testing::plus;

constexpr const char* kBoth = "zwlr_virtual_pointer_manager_v1 and zwp_virtual_keyboard_manager_v1";

check::Report failing(const std::string& socket, const std::string& why) {
  check::Report report;
  report.socket = socket;
  report.text = "wayland compositor " + socket + " " + why + check_testing::uinputLack();
  return report;
}

// The check and the product, which stays silent and posts nothing.
void expectClosed(const Env& env, const std::string& socket, const std::string& why, const std::string& what) {
  check_testing::expectReport(CHECK_PATH, plus(env, {"DISPLAY"}), failing(socket, why), what);
  check_testing::expectSilentRun(PRODUCT_PATH, "M 1 2\nD 0 1 2\nU 0 1 2\nK 0 1\nK 0 0\nW 30\n", plus(env, {"DISPLAY"}));
}

// A headless phoc 0.24 has no seat until an input device appears: it makes
// one for the pointer, which the protocol lets us make for none, and the
// keyboard goes there. phoc 0.46 has its seat from the start.
TEST(SeatlessCompositor, GetsItsSeatFromThePointer) {
  const bool seatless = wayland_testing::phocVersion() <= wayland_testing::Version{0, 24};
  check::Report report;
  report.arrives = true;
  report.backend = "wlroots";
  report.text = std::string("wayland compositor {socket}") +
                ", zwlr_virtual_pointer_manager_v1 2, zwp_virtual_keyboard_manager_v1 1, seat seat0" +
                (seatless ? " (made for the virtual pointer)" : "") +
                ", the default keymap, layout 1280x720 at 0,0 (1 output)";
  report.units = wayland::OutputLayout::units(false);
  report.layout = geometry::Box{0, 0, 1280, 720};
  report.outputs = {{"HEADLESS-1", {0, 0, 1280, 720}, 1}};
  // In words and in JSON, each on a phoc of its own: phoc keeps the seat
  // it made.
  for (bool json : {false, true}) {
    wayland_testing::Compositor phoc(wayland_testing::phoc());
    check::Report expected = report;
    expected.socket = phoc.directory() + "/" + phoc.socket();
    expected.text.replace(expected.text.find("{socket}"), 8, expected.socket);
    auto outcome = process_testing::run(CHECK_PATH, "", plus(phoc.clientEnvironment(), {"DISPLAY"}),
                                        json ? std::vector<std::string>{"--json"} : std::vector<std::string>{});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, (json ? check::json(expected) : expected.text) + "\n");
  }

  // A window mapped before the product binds the seat once it is announced,
  // and receives the first product's events.
  wayland_testing::Compositor fresh(wayland_testing::phoc());
  wayland_testing::Observer observer(fresh);
  process_testing::Child product(PRODUCT_PATH, plus(fresh.clientEnvironment(), {"DISPLAY"}));
  product.write("M 30 40\nD 0 30 40\nU 0 30 40\nK 36 1\nK 36 0\n");
  std::vector<std::string> seen = observer.until("key 28 0");
  ASSERT_FALSE(seen.empty()) << "the key never arrived";
  EXPECT_EQ(wayland_testing::only(seen, {"button", "key "}),
            (std::vector<std::string>{"button 272 1", "button 272 0", "key 28 1 Return", "key 28 0 Return"}))
      << wayland_testing::joined(seen);
  auto ended = product.finish();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out + ended.err, "");
}

// A compositor without a seat that makes none for the pointer: the pointer
// still posts, and keys, whose keyboard must name a seat, are dropped.
TEST(SeatlessCompositor, ThatMakesNoSeatGetsNoKeys) {
  wayland_testing::FakeCompositor compositor("seatless");
  Env env = plus(compositor.clientEnvironment(), {"DISPLAY"});
  auto outcome = process_testing::run(CHECK_PATH, "", env);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "wayland compositor " + compositor.path() +
                             ", zwlr_virtual_pointer_manager_v1 2, zwp_virtual_keyboard_manager_v1 1, no seat (the "
                             "compositor made none for the virtual pointer: keys are dropped), the default keymap, "
                             "no outputs (pointer motion goes nowhere)\n");
  process_testing::Child product(PRODUCT_PATH, env);
  product.write("K 0 1\nK 0 0\nD 0 5 5\nU 0 5 5\n");
  EXPECT_EQ(compositor.nextRequest(10000), "button 272 1");
  EXPECT_EQ(compositor.nextRequest(10000), "button 272 0");
  auto ended = product.finish(30000);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out + ended.err, "");
  EXPECT_EQ(compositor.nextRequest(500), std::nullopt) << "a key arrived";
}

// Mir as it starts by default offers neither; its option does. Mir 2.20
// announces mir_shell_v1, 2.12 nothing of its own: the check tells it by
// the server library its listener runs. Listed where Mir should be, so
// that a missing one fails there.
class ClosedMir : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(WhereExpected, ClosedMir,
                         ::testing::ValuesIn(wayland_testing::expected("miral-shell", 12) ? std::vector<bool>{true}
                                                                            : std::vector<bool>{}));
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ClosedMir);

TEST_P(ClosedMir, NamesItsOption) {
  wayland_testing::Compositor mir(wayland_testing::mir(false));
  expectClosed(mir.clientEnvironment(), mir.directory() + "/" + mir.socket(),
               "is Mir, which offers the virtual pointer and keyboard only when started with "
               "--add-wayland-extensions=zwlr_virtual_pointer_manager_v1:zwp_virtual_keyboard_manager_v1 "
               "(or MIR_SERVER_ADD_WAYLAND_EXTENSIONS in its environment)",
               "Mir");
}

// labwc whose <privilegedInterfaces> leave both out announces neither to
// the product; labwc 0.8 has no such block yet, so a compositor of our own
// under labwc's name stands for it.
TEST(ClosedWay, LabwcNamesItsPrivilegedInterfaces) {
  wayland_testing::FakeCompositor labwc("bare", "labwc");
  expectClosed(labwc.clientEnvironment(), labwc.path(),
               std::string("is labwc, which offers the virtual pointer and keyboard only to the clients its "
                           "<privilegedInterfaces> allows: add <allow>zwlr_virtual_pointer_manager_v1</allow> and "
                           "<allow>zwp_virtual_keyboard_manager_v1</allow> to that block of its rc.xml"),
               "labwc");
  // Under another name it is only a compositor without the protocols.
  wayland_testing::FakeCompositor other("bare");
  auto outcome = process_testing::run(CHECK_PATH, "", plus(other.clientEnvironment(), {"DISPLAY"}));
  EXPECT_EQ(outcome.err.find("labwc, which"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("offers none of the protocols"), std::string::npos) << outcome.err;
}

// A program run in a bubblewrap sandbox marked as Flatpak marks its own
// (/.flatpak-info), with the system's programs and libraries, /tmp (where
// the compositors' sockets are), the build tree and the sanitizers' files.
process_testing::Exit sandboxed(const std::string& program, const Env& env, const std::string& input = "") {
  process_testing::requireInstalled({"bwrap"});
  char pattern[] = "/tmp/flatpak-info-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  std::ofstream(pattern) << "[Application]\nname=org.example.Host\n";
  const std::string build = program.substr(0, program.rfind('/'));
  std::vector<std::string> sandbox = {"--ro-bind", "/usr", "/usr", "--ro-bind", "/etc", "/etc",
                                      "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib64", "/lib64",
                                      "--symlink", "usr/bin", "/bin", "--proc", "/proc", "--dev", "/dev",
                                      "--bind", "/tmp", "/tmp", "--ro-bind", build, build,
                                      "--ro-bind", pattern, "/.flatpak-info"};
  for (const std::string& file : process_testing::sanitizerFiles())
    sandbox.insert(sandbox.end(), {"--ro-bind", file, file});
  sandbox.insert(sandbox.end(), {"--", program});
  auto outcome = process_testing::run("bwrap", input, env, sandbox);
  std::remove(pattern);
  return outcome;
}

std::string sandboxWords(const std::string& socket) {
  return "wayland compositor " + socket +
         " offers no virtual pointer or keyboard to this program, which runs in a Flatpak sandbox "
         "(/.flatpak-info): sway 1.9 and later, labwc and phoc hide " + std::string(kBoth) +
         " from sandboxed clients; run it outside the sandbox (flatpak-spawn --host)" + check_testing::uinputLack() +
         "\n";
}

// The check's refusal inside the sandbox: the portal's line leads, as a
// sandbox tries the portal first; the compositor's words follow.
void expectSandboxWords(const std::string& err, const std::string& socket) {
  const std::string lead = "inside a sandbox (a Flatpak: /.flatpak-info), nothing is reachable: ";
  EXPECT_TRUE(err.starts_with(lead)) << err;
  EXPECT_TRUE(err.ends_with("; " + sandboxWords(socket))) << err;
}

// In the sandbox, on a compositor that offers neither (as sway 1.9 does
// there): the check says why.
TEST(ClosedWay, AFlatpakSandboxIsNamed) {
  wayland_testing::FakeCompositor compositor("bare");
  auto outcome = sandboxed(CHECK_PATH, plus(compositor.clientEnvironment(), {"DISPLAY"}));
  EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out, "");
  expectSandboxWords(outcome.err, compositor.path());
}

// Flatpak hands its sandbox a socket of the compositor's through the
// security context protocol; sway from 1.9 on, labwc and phoc hide their
// privileged globals from clients there. sway 1.7 has no security context:
// its sandboxed clients reach the devices as any other.
TEST(ClosedWay, TheCompositorsThatHideTheDevicesFromASandbox) {
  struct Case {
    const char* name;
    wayland_testing::Launch launch;
  };
  std::vector<Case> cases = {{"sway", wayland_testing::sway()}};
  if (wayland_testing::expected("labwc", 13))
    cases.push_back({"labwc", wayland_testing::labwc()});
  if (wayland_testing::expected("phoc", 12)) cases.push_back({"phoc", wayland_testing::phoc()});
  for (const Case& c : cases) {
    wayland_testing::Compositor compositor(c.launch);
    const std::string socket = compositor.directory() + "/sandboxed";
    process_testing::Child engine(SANDBOX_PATH, compositor.clientEnvironment(), {socket});
    std::optional<std::string> said = engine.readLine(10000);
    ASSERT_TRUE(said) << c.name;
    Env env = {"WAYLAND_DISPLAY=" + socket, "XDG_RUNTIME_DIR=" + compositor.directory(), "DISPLAY"};
    if (*said == "none") {
      // No security context (sway 1.7, phoc 0.24): the sandbox reaches the
      // devices through the compositor's own socket.
      EXPECT_FALSE((std::string(c.name) == "sway" && wayland_testing::swayVersion() >= wayland_testing::Version{1, 9}))
          << "sway 1.9 and later have a security context";
      Env direct = plus(compositor.clientEnvironment(), {"DISPLAY"});
      auto outcome = sandboxed(CHECK_PATH, direct);
      EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
      EXPECT_TRUE(outcome.out.starts_with("wayland compositor " + compositor.directory() + "/" + compositor.socket() +
                                          ", zwlr_virtual_pointer_manager_v1 "))
          << c.name << ": " << outcome.out;
      continue;
    }
    ASSERT_EQ(*said, "ready") << c.name;
    auto outcome = sandboxed(CHECK_PATH, env);
    EXPECT_EQ(outcome.status, 1) << c.name << ": " << outcome.out;
    EXPECT_EQ(outcome.out, "") << c.name;
    expectSandboxWords(outcome.err, socket);
    auto product = sandboxed(PRODUCT_PATH, env, "M 1 2\nD 0 1 2\nU 0 1 2\nK 0 1\nK 0 0\nW 30\n");
    EXPECT_EQ(product.status, 0) << c.name;
    EXPECT_EQ(product.out + product.err, "") << c.name;
  }
}

}  // namespace
