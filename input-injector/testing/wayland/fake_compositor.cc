/*
 * Sets up two kinds of Wayland endpoint, each as wayland-0 in a temporary directory of its own.
 * SilentCompositor holds a listening socket in this process and leaves its connections unanswered.
 * FakeCompositor starts a child program on the directory and talks to it in lines. Either way
 * clientEnvironment points a client at the directory, which the destructor removes, so clients
 * have to be done by then.
 */
#include "testing/wayland/fake_compositor.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace wayland_testing {

SilentCompositor::SilentCompositor(bool full) {
  char pattern[] = "/tmp/wayland-silent-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  // The kernel completes each connection into the backlog; nobody ever
  // accepts or reads it.
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most one byte less than the field leaves the zero that ends the path in place.
  path().copy(address.sun_path, sizeof address.sun_path - 1);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, full ? 0 : 64) != 0)
    throw std::runtime_error("no silent Wayland socket in " + dir_);
  // Connects until the kernel refuses with EAGAIN. The sockets must be non-blocking, or the
  // connect that finds the backlog full would wait instead of failing. Those that got in stay open
  // until the destructor.
  while (full) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw std::runtime_error("socket");
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      if (errno == EAGAIN) break;
      throw std::runtime_error("connect to the full Wayland socket");
    }
    fillers_.push_back(fd);
  }
}

SilentCompositor::~SilentCompositor() {
  for (int fd : fillers_) close(fd);
  if (listener_ >= 0) close(listener_);
  std::error_code error;
  std::filesystem::remove_all(dir_, error);
}

std::vector<std::string> SilentCompositor::clientEnvironment() const {
  return {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=" + dir_};
}

FakeCompositor::FakeCompositor(const std::string& mode, const std::string& program) {
  char pattern[] = "/tmp/wayland-fake-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  // The kernel names a process after the link it was started through.
  std::string path = FAKE_COMPOSITOR_PATH;
  if (!program.empty()) {
    path = dir_ + "/" + program;
    std::filesystem::create_symlink(FAKE_COMPOSITOR_PATH, path);
  }
  child_ = std::make_unique<process_testing::Child>(path, std::vector<std::string>{},
                                                    std::vector<std::string>{dir_, mode});
  // The child prints this line after adding its socket, so a client may connect as soon as the
  // constructor returns.
  if (child_->readLine(10000) != "ready") throw std::runtime_error("the fake compositor did not start");
}

FakeCompositor::~FakeCompositor() {
  // Let go of the child before its directory is removed; left to the member's own destruction,
  // this would come after.
  child_.reset();
  std::error_code error;
  std::filesystem::remove_all(dir_, error);
}

std::vector<std::string> FakeCompositor::clientEnvironment() const {
  return {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=" + dir_};
}

}  // namespace wayland_testing
