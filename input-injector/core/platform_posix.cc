// Linux and macOS.
#include "core/platform.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#if __has_include(<xlocale.h>)
// Darwin declares newlocale and strtod_l here, not in <locale.h>.
#include <xlocale.h>
#endif

namespace platform {

double strtodC(const char* text, char** end) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text, end, c);
}

// select(), not poll(): Darwin's poll() does not work on terminals and would
// return at once, again and again, for a non-blocking terminal on standard
// input. select() waits on terminals, pipes and sockets alike on both
// systems. Only a descriptor beyond select()'s fixed set, which standard
// input never is, falls back to poll().
void waitReadable(int fd) {
  if (fd >= 0 && fd < FD_SETSIZE) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    select(fd + 1, &readable, nullptr, nullptr, nullptr);
    return;
  }
  pollfd readable{fd, POLLIN, 0};
  poll(&readable, 1, -1);
}

void holdStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

bool streamClosed(int fd) { return fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

void keepOnBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

void binaryMode(int) {}

}  // namespace platform
