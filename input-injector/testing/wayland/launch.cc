#include "testing/wayland/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testing/process.h"

namespace wayland_testing {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Generous: a loaded CI machine may take seconds to start a compositor.
constexpr auto kPatience = std::chrono::seconds(30);

// Compositors refuse to run as root (sway does); as root the test starts
// them as nobody, whose sockets root's clients still reach.
constexpr uid_t kNobody = 65534;

std::string expand(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

// Waits until the process has ended, at most `patience`, without reaping
// it: while it is a zombie its id cannot name another process or group.
bool ended(pid_t pid, std::chrono::milliseconds patience) {
  auto deadline = Clock::now() + patience;
  for (;;) {
    siginfo_t info{};
    int got = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || info.si_pid == pid) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Ends the process and the group it leads: `signal` first, SIGKILL when it
// does not end in time; what else it started gets SIGKILL while its id is
// still held, and then it is reaped.
void endGroup(pid_t pid, int signal) {
  ::kill(-pid, signal);
  // A stopped one handles its signal only once it goes on.
  ::kill(-pid, SIGCONT);
  if (!ended(pid, std::chrono::seconds(10))) {
    ::kill(-pid, SIGKILL);
    ended(pid, std::chrono::seconds(30));
  }
  ::kill(-pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The compositor's socket in the directory, once it is there.
std::string findSocket(const std::string& dir) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::string name = entry.path().filename();
    if (name.starts_with("wayland-") && !name.ends_with(".lock") && entry.is_socket(error)) return name;
  }
  return "";
}

}  // namespace

Version versionOf(const std::string& command) {
  static std::mutex lock;
  static std::map<std::string, Version> known;
  std::lock_guard<std::mutex> held(lock);
  if (auto at = known.find(command); at != known.end()) return at->second;
  std::string text;
  if (FILE* out = popen((command + " 2>&1").c_str(), "r")) {
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, out)) text += chunk;
    pclose(out);
  }
  Version version;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]))) ||
        std::sscanf(text.c_str() + at, "%d.%d", &version.major, &version.minor) != 2) {
      version = {};
      continue;
    }
    break;
  }
  return known[command] = version;
}

Version swayVersion() { return versionOf("sway --version"); }
Version cageVersion() { return versionOf("cage -v"); }
bool cageHasVirtualInput() { return cageVersion() >= Version{0, 2}; }

Launch sway(const std::vector<Output>& outputs) {
  std::string config =
      "xwayland disable\n"
      "focus_follows_mouse no\n"
      "mouse_warping none\n"
      "default_border none\n";
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Output& o = outputs[i];
    char line[160];
    std::snprintf(line, sizeof line, "output HEADLESS-%zu mode %dx%d position %d %d scale %g\n", i + 1,
                  o.width, o.height, o.x, o.y, o.scale);
    config += line;
  }
  return {{"sway", "-c", "{dir}/config"},
          {{"config", config}},
          {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
           "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs.size())}};
}

Launch cage() {
  return {{"cage", "--", "sleep", "1000000"},
          {},
          {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"}};
}

Compositor::Compositor(const Launch& launch) {
  std::vector<std::string> programs = {launch.argv.at(0)};
  programs.insert(programs.end(), launch.needs.begin(), launch.needs.end());
  process_testing::requireInstalled(programs);
  char pattern[] = "/tmp/wayland-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  bool root = geteuid() == 0 && !launch.ownUser;
  for (const auto& [name, text] : launch.files) {
    // A name may be in a folder of the directory.
    std::error_code error;
    fs::create_directories(fs::path(dir_ + "/" + name).parent_path(), error);
    std::ofstream(dir_ + "/" + name) << expand(text, dir_);
    if (root && chown((dir_ + "/" + name).c_str(), kNobody, kNobody) != 0)
      throw std::runtime_error("chown failed");
  }
  if (root && chown(dir_.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown failed");

  std::vector<std::string> arguments;
  if (root)
    arguments = {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                 "--clear-groups"};
  for (const std::string& argument : launch.argv) arguments.push_back(expand(argument, dir_));
  const char* path = std::getenv("PATH");
  std::vector<std::string> environment = {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                          "HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_};
  for (const std::string& entry : launch.env) environment.push_back(expand(entry, dir_));
  std::string logPath = dir_ + "/log";

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A process group of its own, so that what it starts ends with it.
    setpgid(0, 0);
    int null = ::open("/dev/null", O_RDWR);
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(log >= 0 ? log : null, 2);
    std::vector<char*> argv, envp;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  setpgid(pid_, pid_);
  auto deadline = Clock::now() + kPatience;
  while ((socket_ = findSocket(dir_)).empty()) {
    if (ended(pid_, std::chrono::milliseconds(0))) {
      std::string why = log();
      stop(SIGKILL);
      throw std::runtime_error(launch.argv[0] + " ended at start-up: " + why);
    }
    if (Clock::now() > deadline) {
      std::string why = log();
      stop(SIGKILL);
      throw std::runtime_error(launch.argv[0] + " made no socket: " + why);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Compositor::~Compositor() { stop(SIGTERM); }

void Compositor::stop(int signal) {
  if (pid_ > 0) {
    endGroup(pid_, signal);
    pid_ = -1;
  }
  if (!dir_.empty()) {
    std::error_code error;
    fs::remove_all(dir_, error);
    dir_.clear();
  }
}

void Compositor::kill() {
  if (pid_ <= 0) return;
  endGroup(pid_, SIGKILL);
  pid_ = -1;
}

void Compositor::pause() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void Compositor::resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

std::vector<std::string> Compositor::clientEnvironment() const {
  return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + dir_};
}

std::string Compositor::log() const {
  std::ifstream in(dir_ + "/log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// swaymsg on the compositor's IPC socket with these arguments: what it
// printed, or nothing when it failed.
std::optional<std::string> swaymsg(const Compositor& sway, std::vector<std::string> arguments) {
  std::string ipc;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(sway.directory(), error)) {
    std::string name = entry.path().filename();
    if (name.starts_with("sway-ipc.")) ipc = entry.path();
  }
  if (ipc.empty()) return std::nullopt;
  arguments.insert(arguments.begin(), {"-s", ipc});
  auto outcome = process_testing::run("swaymsg", "", {}, arguments);
  if (outcome.status != 0) return std::nullopt;
  return outcome.out;
}

}  // namespace

bool swayCommand(const Compositor& sway, const std::string& command) {
  return swaymsg(sway, {command}).has_value();
}

std::string swayQuery(const Compositor& sway, const std::string& type) {
  return swaymsg(sway, {"-t", type, "-r"}).value_or("");
}

}  // namespace wayland_testing
