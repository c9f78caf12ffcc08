#include "testing/x11/fake_x_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace x11_testing {

namespace {

// The abstract socket libxcb tries first for display N on Linux; taking it
// fails where any server already holds N, so a free number is one that
// binds. Far above what Xvfb's -displayfd picks.
// ":N", built in a buffer: GCC 12 at -O2 warns falsely (-Wrestrict) on
// the string concatenation.
std::string displayName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, ":%d", number);
  return name;
}

int bindFreeDisplay(int& number) {
  for (number = 700; number < 900; ++number) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 16) == 0) return fd;
    close(fd);
  }
  throw std::runtime_error("no free X display number for the fake server");
}

// The reply that refuses a client: "Failed", the reason's length, protocol
// 11.0, then the reason padded to four bytes.
std::string failedSetup(const std::string& reason) {
  std::string padded = reason;
  padded.resize((reason.size() + 3) / 4 * 4, '\0');
  std::string reply(8, '\0');
  reply[0] = 0;
  reply[1] = static_cast<char>(reason.size());
  reply[2] = 11;  // little-endian, as the client asks with 'l'
  uint16_t units = static_cast<uint16_t>(padded.size() / 4);
  reply[6] = static_cast<char>(units & 0xff);
  reply[7] = static_cast<char>(units >> 8);
  return reply + padded;
}

// The reply that accepts a client: "Success", protocol 11.0, and the fixed
// part of the setup with no vendor, formats or screens.
std::string acceptedSetup() {
  std::string reply(8 + 32, '\0');
  reply[0] = 1;
  reply[2] = 11;
  reply[6] = 8;  // 32 bytes follow
  reply[8 + 8] = '\xff';  // resource-id-mask 0x001fffff
  reply[8 + 9] = '\xff';
  reply[8 + 10] = '\x1f';
  reply[8 + 18] = '\xff';  // maximum request length 65535
  reply[8 + 19] = '\xff';
  reply[8 + 26] = 8;  // keycodes 8 to 255
  reply[8 + 27] = '\xff';
  return reply;
}

// Serves until killed: takes every client, reads its setup, and answers it
// or not; one it accepts is read from to its end and never answered again.
[[noreturn]] void serve(int listener, bool answers, const std::string& reason, bool accepts) {
  std::vector<pollfd> watched{{listener, POLLIN, 0}};
  std::vector<bool> setUp{false};
  std::string refusal = accepts ? acceptedSetup() : failedSetup(reason);
  for (;;) {
    if (poll(watched.data(), watched.size(), -1) < 0) continue;
    if (watched[0].revents & POLLIN) {
      int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        watched.push_back({client, POLLIN, 0});
        setUp.push_back(false);
      }
    }
    for (std::size_t i = 1; i < watched.size();) {
      if (!watched[i].revents) {
        ++i;
        continue;
      }
      char chunk[4096];
      ssize_t got = read(watched[i].fd, chunk, sizeof chunk);
      if (got > 0 && answers && !setUp[i]) {
        // The setup request has arrived (all of it, in practice: it is small).
        ssize_t unused = write(watched[i].fd, refusal.data(), refusal.size());
        (void)unused;
        setUp[i] = true;
        if (!accepts) got = 0;
      }
      if (got <= 0) {
        close(watched[i].fd);
        watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
        setUp.erase(setUp.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
}

}  // namespace

FakeXServer FakeXServer::silent() { return FakeXServer(false, ""); }

FakeXServer FakeXServer::refusing(const std::string& reason) { return FakeXServer(true, reason); }

FakeXServer FakeXServer::stalling() { return FakeXServer(true, "", true); }

FakeXServer::FakeXServer(bool answers, const std::string& reason, bool accepts) {
  if (reason.size() > 255) throw std::invalid_argument("an X setup reason holds at most 255 bytes");
  int number = 0;
  int listener = bindFreeDisplay(number);
  pid_ = fork();
  if (pid_ == 0) serve(listener, answers, reason, accepts);
  close(listener);
  if (pid_ < 0) throw std::runtime_error("fork");
  name_ = displayName(number);
}

FakeXServer FakeXServer::full() {
  FakeXServer server;
  int number = 0;
  int listener = bindFreeDisplay(number);
  server.name_ = displayName(number);
  server.held_.push_back(listener);
  if (listen(listener, 0) != 0) throw std::runtime_error("listen");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  std::memcpy(address.sun_path + 1, path.data(), path.size());
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw std::runtime_error("socket");
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      close(fd);
      if (errno == EAGAIN) return server;
      throw std::runtime_error("connect to the full fake X server");
    }
    server.held_.push_back(fd);
  }
}

FakeXServer::FakeXServer(FakeXServer&& other) noexcept
    : pid_(other.pid_), name_(std::move(other.name_)), held_(std::move(other.held_)) {
  other.pid_ = -1;
  other.held_.clear();
}

FakeXServer::~FakeXServer() {
  for (int fd : held_) close(fd);
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace x11_testing
