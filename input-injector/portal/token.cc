#include "portal/token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

namespace portal {

namespace {

// Makes each missing directory of `path` with mode 0700; the last one must
// end up a directory.
void makeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (!part.empty()) mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

// A directory that we own.
bool ours(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

TokenFile TokenFile::fromEnvironment() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The base directory specification takes only absolute paths.
  if (state && state[0] == '/') return TokenFile(std::string(state) + "/input-injector");
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return TokenFile(std::string(home) + "/.local/state/input-injector");
  return TokenFile("");
}

std::string TokenFile::path() const { return directory_.empty() ? "" : directory_ + "/" + kTokenFileName; }

int TokenFile::openDirectory(bool create) const {
  if (directory_.empty()) return -1;
  if (create) makeDirectories(directory_);
  int fd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!ours(fd)) {
    close(fd);
    return -1;
  }
  // Ours with a looser mode (an older umask, a copy) is brought to 0700.
  fchmod(fd, 0700);
  return fd;
}

std::optional<std::string> TokenFile::load() const {
  int dir = openDirectory(false);
  if (dir < 0) return std::nullopt;
  int fd = openat(dir, kTokenFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  close(dir);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string text;
  // A UUID is 36 characters: a file much larger is no token of ours.
  char buffer[128];
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 256) text.append(buffer, got);
  }
  close(fd);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!wellFormed(text)) return std::nullopt;
  return text;
}

bool TokenFile::save(const std::string& token) const {
  if (!wellFormed(token)) return false;
  int dir = openDirectory(true);
  if (dir < 0) return false;
  std::random_device random;
  std::string temporary = std::string(kTokenFileName) + ".tmp-" + std::to_string(getpid()) + "-" +
                          std::to_string(random());
  int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    close(dir);
    return false;
  }
  std::string text = token + "\n";
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  // The rename replaces a link planted in the file's place, and never
  // writes through it.
  if (!written || renameat(dir, temporary.c_str(), dir, kTokenFileName) != 0) {
    unlinkat(dir, temporary.c_str(), 0);
    close(dir);
    return false;
  }
  close(dir);
  return true;
}

void TokenFile::drop() const {
  int dir = openDirectory(false);
  if (dir < 0) return;
  unlinkat(dir, kTokenFileName, 0);
  close(dir);
}

bool TokenFile::wellFormed(const std::string& token) {
  if (token.size() != 36) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    char c = token[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
      return false;
  }
  return true;
}

}  // namespace portal
