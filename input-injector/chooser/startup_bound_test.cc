// Start-up always ends: a server that accepts the connection and never
// answers (a silent X socket, a silent Wayland socket, a stopped sway, a
// stopped mutter), one whose listen backlog is full, an X server that
// answers only its setup, a silent name server, an authority file that
// never ends, and a probe that cannot be made are given up at the server's
// share of the start-up's bound. The product then reads all its input and
// ends silently with status 0, the check names the cause, and
// input-injector-text ends with status 1 and one line. A descriptor limit,
// a socket denied to the user, a compositor's protocol error and mutter
// that never starts its session are named as such. A silent compositor
// before a live X server leaves the events to X, even to a program stopped
// meanwhile; and the probe's child ends with the program.
// GoogleTest first: Xlib's macros (None, Bool, True) would break it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "check/report.h"
#include "testing/mutter/fake_mutter.h"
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

// A command that runs the program it is given after it, in a setting of
// its own (a limit, a mount namespace); none for the program itself.
using Wrapper = std::vector<std::string>;

// A copy of the program that any user may run, for a wrapper that runs it
// as nobody: the build tree may be in a home that only its owner enters.
// The copies go with the test process.
const std::string& runnableByAnyone(const std::string& path) {
  struct Copies {
    std::string dir;
    std::map<std::string, std::string> of;
    ~Copies() {
      std::error_code ignored;
      if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
  };
  static Copies copies;
  if (copies.dir.empty()) {
    char pattern[] = "/tmp/runnable-XXXXXX";
    if (!mkdtemp(pattern) || chmod(pattern, 0755) != 0) throw std::runtime_error("no directory for the copies");
    copies.dir = pattern;
  }
  std::string& copy = copies.of[path];
  if (copy.empty()) {
    copy = copies.dir + "/" + std::filesystem::path(path).filename().string();
    std::filesystem::copy_file(path, copy);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
  }
  return copy;
}

// The program run on this input with this environment, to its end, or
// killed at kPatienceMs (timedOut); `wrote` tells whether it took all of it.
Exit runBounded(const std::string& path, const std::string& input, const Env& env, const Env& args = {},
                   bool* wrote = nullptr, const Wrapper& wrapper = {}) {
  Env all = wrapper;
  if (!all.empty()) {
    all.erase(all.begin());
    all.push_back(wrapper.front() == "setpriv" ? runnableByAnyone(path) : path);
  }
  all.insert(all.end(), args.begin(), args.end());
  process_testing::Child child(wrapper.empty() ? path : wrapper.front(), env, all);
  bool took = child.write(input);
  if (wrote) *wrote = took;
  return child.finish(kPatienceMs);
}

// The product on this environment ends in the bound, having read all its
// input, silent and with status 0.
void expectSilentProduct(const Env& env, const Wrapper& wrapper = {}) {
  bool wrote = false;
  auto product = runBounded(PRODUCT_PATH, stream(), env, {}, &wrote, wrapper);
  ASSERT_FALSE(product.timedOut) << "the product did not end";
  EXPECT_TRUE(wrote) << "the product did not read all its input";
  EXPECT_EQ(product.status, 0);
  EXPECT_EQ(product.out + product.err, "");
}

// The three programs where this server does not answer, which the check
// reports so.
void expectGivenUp(const Env& env, const check::Report& expected, const std::string& what,
                   const Wrapper& wrapper = {}) {
  SCOPED_TRACE(what);
  ASSERT_NO_FATAL_FAILURE(expectSilentProduct(env, wrapper));

  auto words = runBounded(CHECK_PATH, "", env, {}, nullptr, wrapper);
  ASSERT_FALSE(words.timedOut) << "the check did not end";
  EXPECT_EQ(words.status, 1);
  EXPECT_EQ(words.out, "");
  EXPECT_EQ(words.err, check::words(expected) + "\n");
  auto json = runBounded(CHECK_PATH, "", env, {"--json"}, nullptr, wrapper);
  ASSERT_FALSE(json.timedOut) << "the check --json did not end";
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out, check::json(expected) + "\n");
  EXPECT_EQ(json.err, "");

  auto text = runBounded(TEXT_PATH, "", env, {"hello"}, nullptr, wrapper);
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

// A listener whose backlog is full refuses each connect at once with
// EAGAIN, until the server takes one: it is there, and as silent.
TEST(StartUpBound, AFullXBacklogIsGivenUp) {
  x11_testing::FakeXServer full = x11_testing::FakeXServer::full();
  Env env = plus(kNothing, {"DISPLAY=" + full.name(), "XDG_RUNTIME_DIR=" + ::testing::TempDir()});
  expectGivenUp(env, x11_testing::checkFailing(full.name(), "X display " + full.name() + " did not answer within 3 s"),
                "a full X backlog");
}

TEST(StartUpBound, AFullWaylandBacklogIsGivenUp) {
  wayland_testing::SilentCompositor full(true);
  expectGivenUp(plus(kNothing, full.clientEnvironment()), silentCompositor(full.path()), "a full Wayland backlog");
}

// Only the setup is answered: the round trips after it are bounded too.
TEST(StartUpBound, AnXServerThatStallsAfterTheSetupIsGivenUp) {
  x11_testing::FakeXServer stalling = x11_testing::FakeXServer::stalling();
  Env env = plus(kNothing, {"DISPLAY=" + stalling.name(), "XDG_RUNTIME_DIR=" + ::testing::TempDir()});
  expectGivenUp(env,
                x11_testing::checkFailing(stalling.name(),
                                            "X display " + stalling.name() + " did not answer within 3 s"),
                "an X server that stalls after the setup");
}

// An authority file that never ends (a device) is not read at all.
TEST(StartUpBound, AnAuthorityFileThatIsNoFileIsRefused) {
  x11_testing::FakeXServer silent = x11_testing::FakeXServer::silent();
  Env env = plus(kNothing, {"DISPLAY=" + silent.name(), "XDG_RUNTIME_DIR=" + ::testing::TempDir(),
                            "XAUTHORITY=/dev/zero"});
  expectGivenUp(env,
                x11_testing::checkFailing(silent.name(), "the X authority file /dev/zero is not a regular file of "
                                                           "at most 1 MiB: XAUTHORITY must name the file that holds "
                                                           "the display's cookie"),
                "XAUTHORITY=/dev/zero");
}

// A name server that never answers: a UDP socket that is never read, which
// the programs' resolver is pointed at in a mount namespace of their own.
TEST(StartUpBound, AHostNameWhoseNameServerIsSilentIsGivenUp) {
  int server = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(0x7f00004d);  // 127.0.0.77
  if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    GTEST_SKIP() << "no UDP port 53 on 127.0.0.77 for a silent name server (it takes root)";
  std::string resolv = ::testing::TempDir() + "/silent-resolv.conf";
  std::ofstream(resolv) << "nameserver 127.0.0.77\noptions timeout:30 attempts:1\n";
  Wrapper wrapper = {"unshare", "-m", "--", "sh", "-c",
                     "mount --bind " + resolv + " /etc/resolv.conf && exec \"$0\" \"$@\""};
  const std::string display = "silent-host.test:0";
  Env env = plus(kNothing, {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + ::testing::TempDir()});
  expectGivenUp(env,
                x11_testing::checkFailing(display, "the host name of X display " + display +
                                                         " was not found within 3 s: its name server does not answer"),
                "a silent name server", wrapper);
  close(server);
}

// Where no process can be made for the probe of a display the library
// alone reads, the display is given up, not taken as answered. Root's
// processes are not counted: the programs run as nobody.
TEST(StartUpBound, AProbeWithoutAProcessIsGivenUp) {
  x11_testing::FakeXServer silent = x11_testing::FakeXServer::silent();
  const std::string display = "unix/" + silent.name();
  Env env = plus(kNothing, {"DISPLAY=" + display, "XDG_RUNTIME_DIR=/nonexistent", "HOME=/nonexistent"});
  // A sanitized build's leak check stops the world from a process of its
  // own at the end, which the limit forbids: that check only stays out.
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
  Wrapper wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "prlimit", "--nproc=1", "--"};
  expectGivenUp(env,
                x11_testing::checkFailing(display, "X display " + display +
                                                         " could not be asked in a bound: no process for it "
                                                         "(Resource temporarily unavailable)"),
                "no process for the probe", wrapper);
}

// The children of process `pid`, from /proc.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

// Whether process `pid` still runs (a zombie has ended).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  std::size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

// A program ended by a signal while its probe's child waits on a silent
// server leaves no process behind.
TEST(StartUpBound, TheProbeEndsWithTheProgram) {
  x11_testing::FakeXServer silent = x11_testing::FakeXServer::silent();
  Env env = plus(kNothing, {"DISPLAY=unix/" + silent.name(), "XDG_RUNTIME_DIR=" + ::testing::TempDir()});
  for (int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    process_testing::Child product(PRODUCT_PATH, env);
    std::vector<pid_t> probes;
    for (int i = 0; i < 200 && probes.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      probes = childrenOf(product.pid());
    }
    ASSERT_EQ(probes.size(), 1u) << "no probe was seen";
    kill(product.pid(), signal);
    auto outcome = product.finish(kPatienceMs);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.signal, signal);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
      gone = !running(probes[0]);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the probe " << probes[0] << " lives on";
    if (!gone) kill(probes[0], SIGKILL);
  }
}

// Under a descriptor limit too low for start-up, the limit is named, not a
// live server; one that leaves start-up its descriptors takes nothing.
TEST(StartUpBound, TooFewDescriptorsAreNamed) {
  x11_testing::XServer server;
  Env env = plus(kNothing, {"DISPLAY=" + server.name(), "XDG_RUNTIME_DIR=" + ::testing::TempDir()});
  check::Report expected;
  expected.text = "too few file descriptors: the limit (RLIMIT_NOFILE) is 5, where start-up needs 8 free beyond "
                  "those open: raise it (ulimit -n)";
  expectGivenUp(env, expected, "RLIMIT_NOFILE=5", {"prlimit", "--nofile=5", "--"});

  auto enough = runBounded(CHECK_PATH, "", env, {}, nullptr, {"prlimit", "--nofile=16", "--"});
  EXPECT_EQ(enough.status, 0) << enough.err;
  EXPECT_EQ(enough.out, x11_testing::checkPosting(server.name()).text + "\n");
}

// A compositor that is there and cannot be used is named with its own
// reason, not as no compositor at all: a socket this user may not reach
// (the programs run as nobody, the socket's directory is root's alone),
// and a compositor that refuses every client with a protocol error.
TEST(StartUpBound, ACompositorThatCannotBeUsedSaysWhy) {
  {
    wayland_testing::SilentCompositor denied;
    check::Report expected;
    expected.socket = denied.path();
    expected.text = "wayland compositor " + denied.path() +
                    " is not open to this user: connecting to its socket was refused (Permission denied); run as "
                    "the compositor's user, or let this one reach its socket";
    expectGivenUp(plus(kNothing, plus(denied.clientEnvironment(), {"HOME=/nonexistent"})), expected,
                  "a socket denied to this user", {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  wayland_testing::FakeCompositor refusing("protocol-error");
  check::Report expected;
  expected.socket = refusing.path();
  expected.text = "wayland compositor " + refusing.path() +
                  " refused the connection with a protocol error (wl_display error 3) before it told its globals";
  expectGivenUp(plus(kNothing, refusing.clientEnvironment()), expected, "a protocol error at once");
}

// mutter that never answers its session's Start on a compositor that
// answers: mutter's own reason is told, and the compositor is not blamed.
TEST(StartUpBound, AMutterThatNeverStartsIsNamed) {
  wayland_testing::FakeCompositor compositor("bare");
  mutter_testing::FakeMutter mutter("never-start");
  Env env = plus(kNothing, plus(compositor.clientEnvironment(), {"DBUS_SESSION_BUS_ADDRESS=" + mutter.busAddress()}));
  auto words = runBounded(CHECK_PATH, "", env);
  ASSERT_FALSE(words.timedOut);
  EXPECT_EQ(words.status, 1);
  EXPECT_NE(words.err.find("wayland compositor " + compositor.path() +
                           ": mutter did not answer within 3 s when asked to start the session"),
            std::string::npos)
      << words.err;
  EXPECT_EQ(words.err.find("compositor " + compositor.path() + " did not answer"), std::string::npos) << words.err;
  auto json = runBounded(CHECK_PATH, "", env, {"--json"});
  ASSERT_FALSE(json.timedOut);
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.out.find("mutter did not answer within 3 s when asked to start the session"), std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find("compositor " + compositor.path() + " did not answer"), std::string::npos) << json.out;

  expectSilentProduct(env);
}

// A session bus that takes the connection and never says a word, in a
// Wayland session: the look for a sandbox gives it up at once, mutter's
// attempt names it, and the portal, which would be on the same bus, is
// not tried after it.
TEST(StartUpBound, ASilentSessionBusIsGivenUpOnce) {
  wayland_testing::FakeCompositor compositor("bare");
  process_testing::SilentSocket bus(compositor.path() + "-bus");
  Env env =
      plus(kNothing, plus(compositor.clientEnvironment(), {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus.path()}));
  auto words = runBounded(CHECK_PATH, "", env);
  ASSERT_FALSE(words.timedOut);
  EXPECT_EQ(words.status, 1);
  EXPECT_NE(words.err.find("the session bus did not answer"), std::string::npos) << words.err;
  EXPECT_EQ(words.err.find("RemoteDesktop portal"), std::string::npos) << words.err;
  expectSilentProduct(env);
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

// A click at (10, 10) written to the product, after `before` ran, arrives
// on the X server `display` (beside a silent compositor, in `env`).
void expectTheClickOnX(const Env& env, const std::string& display,
                       const std::function<void(process_testing::Child&)>& before) {
  x11_testing::Observer observer(display);
  auto recorded = observer.record(
      PRODUCT_PATH,
      [&](process_testing::Child& child) {
        before(child);
        child.write("M 10 10\nD 0 10 10\nU 0 10 10\n");
      },
      x11_testing::Record::KeysAndButtons, env);
  EXPECT_EQ(recorded.outcome.status, 0);
  EXPECT_EQ(recorded.outcome.out + recorded.outcome.err, "");
  const std::vector<x11_testing::Seen> expected = {{ButtonPress, 1, 0, 10, 10},
                                                     {ButtonRelease, 1, Button1Mask, 10, 10}};
  EXPECT_EQ(recorded.events, expected) << x11_testing::describe(recorded.events);
}

TEST(StartUpBound, ASilentCompositorLeavesTheEventsToX) {
  wayland_testing::SilentCompositor silent;
  x11_testing::XServer server;
  Env env = plus(kNothing, plus(silent.clientEnvironment(), {"DISPLAY=" + server.name()}));
  expectTheClickOnX(env, server.name(), [](process_testing::Child&) {});

  check::Report report = x11_testing::checkPosting(server.name());
  report.warning = "only X clients will see the events, not native Wayland windows: " +
                   silentCompositor(silent.path()).text;
  auto json = runBounded(CHECK_PATH, "", env, {"--json"});
  ASSERT_FALSE(json.timedOut) << "the check did not end";
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, check::json(report) + "\n");
}

// Stopped for longer than all of start-up while it waits on a silent
// compositor, the product still gives the live X server its share: the
// bound is on the time spent waiting on servers, not on wall time.
TEST(StartUpBound, AStoppedProgramDoesNotBlameTheServers) {
  wayland_testing::SilentCompositor silent;
  x11_testing::XServer server;
  Env env = plus(kNothing, plus(silent.clientEnvironment(), {"DISPLAY=" + server.name()}));
  expectTheClickOnX(env, server.name(), [](process_testing::Child& child) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(child.pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(7));
    kill(child.pid(), SIGCONT);
  });
}

}  // namespace
