// Private Wayland compositors for tests: each started on a fresh runtime
// directory of its own (so its socket is its own), unprivileged when the
// test runs as root, and stopped by its process id.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace wayland_testing {

// A compositor's version, major and minor, as it tells it itself.
struct Version {
  int major = 0;
  int minor = 0;
  auto operator<=>(const Version&) const = default;
};

// The first "MAJOR.MINOR" that this command prints ("sway --version":
// "sway version 1.10.1"), read once per command and program; {0, 0} when
// it prints none.
Version versionOf(const std::string& command);
// sway's and cage's, from sway --version and cage -v.
Version swayVersion();
Version cageVersion();

// How to start one compositor. "{dir}" in an argument or a file's text
// stands for its runtime directory, which is also its HOME.
struct Launch {
  std::vector<std::string> argv;
  // Written into the directory before the start: name, text.
  std::vector<std::pair<std::string, std::string>> files;
  // Added to a minimal environment (PATH, HOME, XDG_RUNTIME_DIR).
  std::vector<std::string> env;
  // Run as the test's own user, even as root.
  bool ownUser = false;
  // What the launch runs beyond argv[0] (a script's programs), looked up
  // with it before the start so that a missing one is named.
  std::vector<std::string> needs = {};
};

// One headless output: its mode, its place in the layout and its scale.
struct Output {
  int width = 1280;
  int height = 1024;
  int x = 0;
  int y = 0;
  double scale = 1;
};

// sway on the headless backend with these outputs, Xwayland off, and
// nothing that would move the pointer or the focus by itself. It offers
// both virtual input managers.
Launch sway(const std::vector<Output>& outputs = {Output{}});
// cage on the headless backend, running a sleeping application. Before
// 0.2 it offers neither virtual input manager; 0.2 offers both.
Launch cage();
// Whether this cage offers the virtual pointer and keyboard (0.2 on).
bool cageHasVirtualInput();
// labwc on the headless backend, one 1280x720 output, with the rc.xml it
// is given (empty: labwc's defaults), Xwayland off.
Launch labwc(const std::string& rcXml = "");
// phoc on the headless backend, one 1280x720 output. phoc 0.24 makes no
// seat until an input device appears; 0.46 has one from the start.
Launch phoc();
Version phocVersion();
// Mir's demonstration shell with one 1280x1024 output: on Mir's virtual
// display where it has one (2.20), else on its X11 platform in a private
// Xvfb (2.12). Mir offers the virtual pointer and keyboard only when asked
// to (`--add-wayland-extensions`): with `virtualInput` it is.
Launch mir(bool virtualInput);
// The Debian release this machine runs (12, 13), 0 on another system.
int debianRelease();
// Whether the program is on PATH.
bool installed(const std::string& program);
// Whether a compositor's tests should run: where it is installed, and on
// every Debian release from `sinceDebian` on, whose packages
// tools/install-test-deps installs, so that there a missing one fails
// rather than vanishes.
bool expected(const std::string& program, int sinceDebian);

class Compositor {
 public:
  // Starts it and waits until its socket is there; throws if it is not.
  explicit Compositor(const Launch& launch);
  // Stops it (and what it started) by its process id.
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  const std::string& directory() const { return dir_; }
  // The socket's name in the directory ("wayland-1"), for WAYLAND_DISPLAY.
  const std::string& socket() const { return socket_; }
  // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client of this compositor.
  std::vector<std::string> clientEnvironment() const;
  // Ends it at once, as a crash would.
  void kill();
  // Stops it (SIGSTOP), as a frozen compositor: its socket still takes
  // connections, and nothing answers them. resume() lets it go on; the
  // destructor ends it stopped or not.
  void pause();
  void resume();
  // What it wrote to its standard error, for failure messages.
  std::string log() const;

 private:
  void stop(int signal);

  pid_t pid_ = -1;
  std::string dir_;
  std::string socket_;
};

// Runs a sway command through the compositor's IPC socket (swaymsg);
// true when it succeeded.
bool swayCommand(const Compositor& sway, const std::string& command);
// What sway answers to a query of this type ("get_inputs", "get_seats"),
// as JSON; empty when it fails.
std::string swayQuery(const Compositor& sway, const std::string& type);

}  // namespace wayland_testing
