// A file a server hands over by descriptor with the size it states (a
// keymap), read into memory rather than mapped: a file shorter than it
// says, or one that shrinks later, would fault in a mapping.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

namespace backend {

// The first `size` bytes of the file open at `fd`; nothing when it holds
// fewer, or cannot be read. The descriptor's offset is left alone.
inline std::optional<std::string> readSizedFile(int fd, std::size_t size) {
  struct stat file {};
  if (fstat(fd, &file) != 0 || file.st_size < 0 || static_cast<std::size_t>(file.st_size) < size)
    return std::nullopt;
  std::string text(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return text;
}

}  // namespace backend
