#include "kwin_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kwin_testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: a loaded CI machine may take many seconds to start KWin.
constexpr auto kPatience = std::chrono::seconds(60);

void reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Ends a child of ours: politely first, then for sure.
void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    pid_t done = waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  reap(pid);
}

std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error(name + " is not installed (tools/install-kwin installs it)");
}

// Starts argv with this environment, standard input from /dev/null and both
// outputs to `log`; `keep` stays open in the child.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
            const std::string& log, int keep = -1) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int null = ::open("/dev/null", O_RDONLY);
  int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(null, 0);
  dup2(out, 1);
  dup2(out, 2);
  if (keep >= 0) fcntl(keep, F_SETFD, 0);
  for (const std::string& entry : env) {
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos)
      unsetenv(entry.c_str());
    else
      setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// One line from the pipe, or empty when none comes in time.
std::string readLine(int fd, Clock::time_point deadline) {
  std::string line;
  while (line.empty() || line.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return "";
    char chunk[256];
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return "";
    line.append(chunk, static_cast<std::size_t>(got));
  }
  line.pop_back();
  return line;
}

void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "wl_output") == 0) *static_cast<bool*>(data) = true;
}
void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

// Whether the compositor at this socket answers and has an output yet.
bool ready(const std::string& socketPath) {
  wl_display* display = wl_display_connect(socketPath.c_str());
  if (!display) return false;
  bool output = false;
  static const wl_registry_listener listener = {onGlobal, onGlobalRemoved};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &output);
  bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered && output;
}

void writeDesktopEntry(const fs::path& dir, const std::string& executable) {
  std::ofstream(dir / (fs::path(executable).filename().string() + ".desktop"))
      << "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" << fs::path(executable).filename().string() << "\n"
         "Exec=" << executable << "\n"
         "NoDisplay=true\n"
         "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
}

}  // namespace

KWin::KWin(const std::vector<std::string>& trusted) {
  std::string pattern = (fs::temp_directory_path() / "kwin-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  dir_ = pattern;
  fs::path home = fs::path(dir_) / "home";
  fs::path applications = home / ".local/share/applications";
  fs::create_directories(applications);
  runtime_ = (fs::path(dir_) / "runtime").string();
  fs::create_directory(runtime_);
  chmod(runtime_.c_str(), 0700);
  for (const std::string& executable : trusted) writeDesktopEntry(applications, executable);

  // The packaged binary carries a file capability, which a sandbox may not
  // let it raise; a plain copy under the same name runs anywhere.
  fs::path kwin = fs::path(dir_) / "kwin_wayland";
  fs::copy_file(findInPath("kwin_wayland"), kwin);
  fs::permissions(kwin, fs::perms::owner_all);

  std::vector<std::string> env = {
      "HOME=" + home.string(),
      "XDG_RUNTIME_DIR=" + runtime_,
      "XDG_CONFIG_HOME=" + (home / ".config").string(),
      "XDG_DATA_HOME=" + (home / ".local/share").string(),
      "XDG_CACHE_HOME=" + (home / ".cache").string(),
      "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "QT_QPA_PLATFORM",
  };
  std::string log = (fs::path(dir_) / "kwin.log").string();

  int fds[2];
  if (pipe2(fds, O_CLOEXEC)) throw std::runtime_error("pipe");
  bus_ = spawn({findInPath("dbus-daemon"), "--session", "--nofork", "--nopidfile",
                "--print-address=" + std::to_string(fds[1])},
               env, log, fds[1]);
  close(fds[1]);
  auto deadline = Clock::now() + kPatience;
  std::string address = readLine(fds[0], deadline);
  close(fds[0]);
  if (address.empty()) {
    shutdown();
    throw std::runtime_error("the session bus did not start");
  }
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);

  // The runtime directory is ours alone, so the name needs to be unique only in it.
  socket_ = "kwin-test";
  kwin_ = spawn({kwin.string(), "--virtual", "--socket", socket_, "--width", std::to_string(kWidth),
                 "--height", std::to_string(kHeight), "--no-lockscreen", "--no-global-shortcuts",
                 "--no-kactivities"},
                env, log);
  std::string socketPath = runtime_ + "/" + socket_;
  while (!ready(socketPath)) {
    bool ended = waitpid(kwin_, nullptr, WNOHANG) == kwin_;
    if (ended) kwin_ = -1;
    if (ended || Clock::now() > deadline) {
      std::string messages = this->log();
      shutdown();
      throw std::runtime_error("KWin did not start:\n" + messages);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

KWin::~KWin() { shutdown(); }

void KWin::shutdown() {
  stop(kwin_);
  kwin_ = -1;
  stop(bus_);
  bus_ = -1;
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    dir_.clear();
  }
}

std::vector<std::string> KWin::clientEnvironment() const {
  return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_, "DISPLAY", "WAYLAND_SOCKET"};
}

std::string KWin::log() const {
  std::ifstream in(fs::path(dir_) / "kwin.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void KWin::kill() {
  if (kwin_ <= 0) return;
  ::kill(kwin_, SIGKILL);
  reap(kwin_);
  kwin_ = -1;
}

}  // namespace kwin_testing
