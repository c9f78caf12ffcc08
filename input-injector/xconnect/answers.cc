// The probe asks the server before the X library does, and gives up at the
// deadline. For the usual forms of DISPLAY (":1", ":1.0", "unix:1",
// "host:1") it connects where the library would (the abstract socket, then
// the socket file, then TCP) and sends a setup request of protocol version
// 0, which a live server answers at once with a refusal and no work; any
// answer, even the connection closed, counts. Any other form (a protocol or
// a path before the display) is probed with the library's own connect, in a
// child process ended at the deadline: exact, but a fork costs more than a
// start-up on X. A thread could not be abandoned cleanly (the library would
// write a late refusal to our standard error).
#include "xconnect/answers.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace xconnect {

namespace {

// Display N's TCP port.
constexpr int kTcpBase = 6000;

// What waiting gave: an answer (or the end of the connection), the
// deadline, or a failure that says nothing of the server.
enum class Waited { answered, deadline, failed };

Waited waitFor(int fd, short events, const backend::Deadline& bound) {
  pollfd ready{fd, events, 0};
  int got;
  while ((got = poll(&ready, 1, bound.pollTimeout())) < 0 && errno == EINTR) {
  }
  if (got == 0) return Waited::deadline;
  return got > 0 ? Waited::answered : Waited::failed;
}

// A non-blocking socket connected to the address by `bound`; -1 when it
// cannot be (nothing listens: the library's own connect says so at once),
// and `late` set when the connect itself ran out of time.
int connectTo(int family, const sockaddr* address, socklen_t length, const backend::Deadline& bound, bool& late) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, address, length) == 0) return fd;
  if (errno == EINPROGRESS) {
    Waited waited = waitFor(fd, POLLOUT, bound);
    int error = 0;
    socklen_t size = sizeof error;
    if (waited == Waited::answered && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
      return fd;
    late = waited == Waited::deadline;
  }
  close(fd);
  return -1;
}

int connectLocal(int number, bool abstract, const backend::Deadline& bound, bool& late) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  std::size_t at = abstract ? 1 : 0;
  std::memcpy(address.sun_path + at, path.data(), path.size());
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
  return connectTo(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length, bound, late);
}

int connectTcp(const std::string& host, int number, const backend::Deadline& bound, bool& late) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string port = std::to_string(kTcpBase + number);
  if (getaddrinfo(host.empty() ? "localhost" : host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0 && !late; a = a->ai_next)
    fd = connectTo(a->ai_family, a->ai_addr, a->ai_addrlen, bound, late);
  freeaddrinfo(found);
  return fd;
}

// Whether the server on this connection says nothing by the deadline.
bool silentOn(int fd, const backend::Deadline& bound) {
  // Byte order, unused, protocol 0.0, no authorization, unused.
  const unsigned char request[12] = {'l', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bool silent = false;
  if (send(fd, request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request))
    silent = waitFor(fd, POLLIN, bound) == Waited::deadline;
  close(fd);
  return silent;
}

// The library's connect in a child, ended at the deadline.
bool silentInChild(const std::string& display, const backend::Deadline& bound) {
  int ended[2];
  if (pipe2(ended, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child == 0) {
    // Holds ended[1] until it ends: its end is the answer. Its refusal,
    // if any, goes nowhere; the caller's own connect reads it again.
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3 && null >= 0; ++fd) dup2(null, fd);
    xcb_connect(display.c_str(), nullptr);
    _exit(0);
  }
  close(ended[1]);
  if (child < 0) {
    close(ended[0]);
    return false;
  }
  bool silent = waitFor(ended[0], POLLIN, bound) == Waited::deadline;
  close(ended[0]);
  if (silent) kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return silent;
}

}  // namespace

bool silent(const std::string& display, const backend::Deadline& bound) {
  if (display.find('/') != std::string::npos) return silentInChild(display, bound);
  char* parsed = nullptr;
  int number = 0;
  if (!xcb_parse_display(display.c_str(), &parsed, &number, nullptr)) return false;
  std::string host = parsed;
  std::free(parsed);
  bool late = false;
  int fd = -1;
  if (host.empty() || host == "unix") {
    fd = connectLocal(number, true, bound, late);
    if (fd < 0 && !late) fd = connectLocal(number, false, bound, late);
  }
  if (fd < 0 && !late && host != "unix") fd = connectTcp(host, number, bound, late);
  if (fd < 0) return late;
  return silentOn(fd, bound);
}

}  // namespace xconnect
