#include "xconnect/refusal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace xconnect {

namespace {

// Puts fd above the standard streams, so that pointing standard error
// elsewhere cannot close it. Returns -1 and closes fd on failure.
int aboveStandardStreams(int fd) {
  if (fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

}  // namespace

std::string openCapturing(const std::function<void()>& open) {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    fds[0] = aboveStandardStreams(fds[0]);
    fds[1] = aboveStandardStreams(fds[1]);
  }
  if (fds[0] < 0 || fds[1] < 0) {
    // No pipe: the reason goes to /dev/null instead.
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    fds[0] = -1;
    fds[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fds[1] >= 0) fds[1] = aboveStandardStreams(fds[1]);
  }
  int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
  // Standard error is closed (then it is closed again after), or cannot
  // be saved for want of a descriptor (then it is left as it is).
  bool closed = saved < 0 && errno == EBADF;
  if (fds[1] >= 0 && (saved >= 0 || closed)) dup2(fds[1], 2);
  open();
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  } else if (closed) {
    close(2);
  }
  if (fds[1] >= 0) close(fds[1]);
  std::string reason;
  if (fds[0] >= 0) {
    char chunk[512];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) reason.append(chunk, static_cast<std::size_t>(got));
    close(fds[0]);
  }
  // One line: the reason's lines joined by spaces.
  std::string line;
  for (char c : reason) {
    bool space = c == '\n' || c == '\r' || c == ' ';
    if (space && (line.empty() || line.back() == ' ')) continue;
    line += space ? ' ' : c;
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string refusedLine(const std::string& name, const std::string& reason) {
  return "X display " + name + " refused the connection (" + reason +
         "): XAUTHORITY (or ~/.Xauthority) must hold the display's cookie";
}

}  // namespace xconnect
