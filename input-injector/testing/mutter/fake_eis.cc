/*
 * Runs the fake EIS server as a child process on a socket in a fresh temporary directory and opens
 * connections to it; the constructor waits for "ready", so connect() has a listening socket to
 * reach.
 */
#include "testing/mutter/fake_eis.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace mutter_testing {

namespace {

std::string socketPath(const std::string& dir) { return dir + "/eis-0"; }

}  // namespace

FakeEis::FakeEis(const std::string& mode) {
  char pattern[] = "/tmp/fake-eis-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  server_ = std::make_unique<process_testing::Child>(FAKE_EIS_PATH, std::vector<std::string>{},
                                                     std::vector<std::string>{mode, socketPath(dir_)});
  if (server_->readLine(10000) != "ready") throw std::runtime_error("the fake EIS server did not start");
}

FakeEis::~FakeEis() {
  // The server goes before the directory that holds its socket.
  server_.reset();
  std::error_code error;
  std::filesystem::remove_all(dir_, error);
}

int FakeEis::connect() const {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = socketPath(dir_);
  // The copy below takes the final NUL too, so a path that just fills sun_path is already too
  // long.
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace mutter_testing
