#include "text/input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform.h"

namespace text {

bool readAll(int fd, std::string& text, std::string& error) {
  platform::binaryMode(fd);
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
      text.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      platform::waitReadable(fd);
    } else {
      error = std::string("could not read the text from standard input: ") + std::strerror(errno);
      return false;
    }
  }
}

}  // namespace text
