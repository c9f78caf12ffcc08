// Whether the process has the file descriptors start-up needs: under a low
// RLIMIT_NOFILE every connection, pipe and keymap file would fail in its
// own way, and each would be told as the server's fault or xkbcommon's.
// Asked once, before anything is opened; a header alone, for the product,
// the check and input-injector-text.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <string>

namespace backend {

// The most start-up holds open at once beyond the standard streams: the
// compositor's connection beside the X probe's socket, the library's own
// connection, the pipe that captures its words and the saved standard
// error, and a keymap's file.
inline constexpr int kStartUpDescriptors = 8;

// Why start-up cannot have its descriptors, in one line; empty when it can.
inline std::string tooFewDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 4096) return "";
  int cap = static_cast<int>(limit.rlim_cur);
  int open = 0;
  for (int fd = 0; fd < cap; ++fd)
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) ++open;
  if (cap - open >= kStartUpDescriptors) return "";
  return "too few file descriptors: the limit (RLIMIT_NOFILE) is " + std::to_string(cap) +
         ", where start-up needs " + std::to_string(kStartUpDescriptors) +
         " free beyond those open: raise it (ulimit -n)";
}

}  // namespace backend
