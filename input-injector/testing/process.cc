/*
 * Starts programs with chosen standard streams, exchanges bytes with them and reaps them, and
 * makes the descriptors and sockets that tests need around that. A start opens the streams' pipes
 * and files before the fork; the child then moves them onto descriptors 0 to 2 and executes, while
 * the parent keeps its own pipe ends. readLine and finish share one output buffer, so bytes read
 * but not yet returned as a line end up in finish's result. finish reaps the process and sets its
 * id to -1, which leaves the destructor nothing to kill.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace process_testing {

void makePipe(int fds[2], bool nonBlocking) {
  if (pipe(fds) != 0) abort();
  for (int i = 0; i < 2; ++i) {
    // Without this flag a program started later would inherit a copy of the write end, and the
    // reader would see no end of file until that program exits too.
    if (fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) abort();
    if (nonBlocking && fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK) != 0) abort();
  }
}

int bytesFd(std::string_view bytes) {
  // tmpfile's file has no name left to clean up; the duplicate keeps it
  // open after the stream is closed.
  std::FILE* file = std::tmpfile();
  if (!file) abort();
  int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
  std::fclose(file);
  if (fd < 0) abort();
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t wrote = ::write(fd, rest.data(), rest.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) abort();
    rest.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // Writing left the offset at the end, where a reader would get nothing.
  if (lseek(fd, 0, SEEK_SET) != 0) abort();
  return fd;
}

long peakKiB(const rusage& usage) {
#if defined(__APPLE__)
  return usage.ru_maxrss / 1024;
#else
  return usage.ru_maxrss;
#endif
}

void refuseHostUinput(const char* path) {
  std::string_view name(path);
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  name = name.substr(name.rfind('/') + 1);
  if (name != "input-injector" || std::getenv("INJECTOR_TEST_VM") || access("/dev/uinput", W_OK) != 0) return;
  static const char kWhy[] =
      "refusing to run input-injector: /dev/uinput is writable here, so it could post into this machine's "
      "desktop; run the tests as a user without write access to /dev/uinput\n";
  [[maybe_unused]] ssize_t told = ::write(2, kWhy, sizeof kWhy - 1);
  // This runs in a forked child, so _exit is used: exit would flush the stdio buffers copied from
  // the parent a second time.
  _exit(125);
}

std::vector<std::string> sanitizerFiles() {
  std::vector<std::string> files;
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    std::string_view options = value ? value : "";
    // Options are separated by colons. In "a=1:suppressions=/x" the first colon is at 3, so the
    // second option starts at 4; no further colon is found, end becomes the size, 19, and start =
    // 20 ends the loop.
    for (std::size_t start = 0; start < options.size();) {
      std::size_t end = std::min(options.find(':', start), options.size());
      std::string_view option = options.substr(start, end - start);
      constexpr std::string_view key = "suppressions=";
      if (option.starts_with(key) && access(std::string(option.substr(key.size())).c_str(), R_OK) == 0)
        files.emplace_back(option.substr(key.size()));
      start = end + 1;
    }
  }
  return files;
}

void requireInstalled(const std::vector<std::string>& programs) {
  const char* path = std::getenv("PATH");
  for (const std::string& program : programs) {
    // A path is looked at itself.
    bool found = program.find('/') != std::string::npos && access(program.c_str(), X_OK) == 0;
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    // An empty PATH entry means the current directory, and <= lets a trailing one count: for
    // "/bin:" start reaches 5, the size, and "." is tried before start becomes 6.
    for (std::size_t start = 0; !found && program.find('/') == std::string::npos && start <= dirs.size();) {
      std::size_t end = std::min(dirs.find(':', start), dirs.size());
      std::string dir(dirs.substr(start, end - start));
      found = access(((dir.empty() ? "." : dir) + "/" + program).c_str(), X_OK) == 0;
      start = end + 1;
    }
    if (!found) throw std::runtime_error(program + " is missing: tools/install-test-deps installs it");
  }
}

namespace {

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// One standard stream of a child being started: what the child takes as
// `target`, and the parent's end when it is a pipe.
struct Plumbing {
  const Stream& stream;
  int target;
  int pipeEnds[2] = {-1, -1};
  int file = -1;

  // Before the fork.
  void prepare() {
    if (stream.kind == Stream::Kind::pipe) makePipe(pipeEnds);
    if (stream.kind == Stream::Kind::file) {
      file = open(stream.path.c_str(), O_RDONLY | O_CLOEXEC);
      if (file < 0) throw std::runtime_error("cannot open " + stream.path);
    }
  }

  // In the child, before exec: only calls that are safe after a fork.
  void connect() const {
    int from = -1;
    switch (stream.kind) {
      case Stream::Kind::pipe: from = pipeEnds[target == 0 ? 0 : 1]; break;
      case Stream::Kind::null: from = open("/dev/null", O_RDWR | O_CLOEXEC); break;
      case Stream::Kind::inherit: return;
      case Stream::Kind::file: from = file; break;
      case Stream::Kind::closed: close(target); return;
    }
    // open can return the target's own number when the parent runs with that descriptor closed.
    // dup2 onto itself would leave close-on-exec set and exec would close the stream, so the flag
    // is cleared here; in the other branch dup2's copy comes without it.
    if (from == target) {
      fcntl(target, F_SETFD, 0);
    } else if (from >= 0) {
      dup2(from, target);
    }
  }

  // In the parent, when the start is given up.
  void release() {
    closeFd(pipeEnds[0]);
    closeFd(pipeEnds[1]);
    closeFd(file);
  }

  // In the parent after the fork: the end it keeps, or -1.
  int keep() {
    closeFd(file);
    if (stream.kind != Stream::Kind::pipe) return -1;
    bool input = target == 0;
    // The child's end must go from the parent as well: while a write end stays open here, reading
    // the child's output never reaches its end.
    close(pipeEnds[input ? 0 : 1]);
    return pipeEnds[input ? 1 : 0];
  }
};

}  // namespace

Child::Child(const std::string& path, const std::vector<std::string>& env,
             const std::vector<std::string>& args)
    : Child(path, Launch{env, args, {}, {}, {}}) {}

Child::Child(const std::string& path, const Launch& launch) {
  // Writing to a child that has stopped reading then fails with EPIPE, which write reports as
  // false, where the signal would end the whole test process.
  signal(SIGPIPE, SIG_IGN);
  Plumbing streams[3] = {{launch.in, 0}, {launch.out, 1}, {launch.err, 2}};
  try {
    for (Plumbing& stream : streams) stream.prepare();
  } catch (...) {
    // Streams prepared before the failing one are closed here; closeFd passes over those still at
    // -1.
    for (Plumbing& stream : streams) stream.release();
    throw;
  }
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  // The pointers borrow from path and launch.args, which stay alive until the exec.
  for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  started_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    for (const Plumbing& stream : streams) stream.connect();
    for (const std::string& entry : launch.env) {
      std::size_t eq = entry.find('=');
      if (eq == std::string::npos) {
        unsetenv(entry.c_str());
      } else {
        // The value begins after the first equals sign, so "A=b=c" sets A to "b=c". Entries apply
        // in order, and a later one for the same name wins.
        setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
      }
    }
    // An ignored signal stays ignored across exec, so the default is restored for the program.
    signal(SIGPIPE, SIG_DFL);
    refuseHostUinput(path.c_str());
    for (const std::string& arg : launch.args) refuseHostUinput(arg.c_str());
    execvp(path.c_str(), argv.data());
    // Reached only when the exec failed; 127 is also what a shell gives for a command it cannot
    // find.
    _exit(127);
  }
  in_ = streams[0].keep();
  out_ = streams[1].keep();
  err_ = streams[2].keep();
}

Child::~Child() {
  // The check matters: kill with an id of -1 would signal every process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    finish();
  }
}

bool Child::write(const std::string& bytes) {
  std::size_t done = 0;
  while (in_ >= 0 && done < bytes.size()) {
    ssize_t wrote = ::write(in_, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  return done == bytes.size();
}

void Child::closeInput() { closeFd(in_); }

std::optional<std::string> Child::readLine(int timeoutMs) {
  for (;;) {
    // The buffer is searched before polling, since one read can bring several lines: after
    // "a\nb\nc" two calls return a and b at once, and c waits for its line feed.
    std::size_t newline = outBuffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = outBuffer_.substr(0, newline);
      outBuffer_.erase(0, newline + 1);
      return line;
    }
    pollfd ready{out_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) return std::nullopt;
    char chunk[65536];
    ssize_t got = read(out_, chunk, sizeof chunk);
    // At end of file an unfinished last line stays in the buffer, for finish to return.
    if (got <= 0) return std::nullopt;
    outBuffer_.append(chunk, static_cast<std::size_t>(got));
  }
}

Exit Child::finish(int timeoutMs) {
  Exit outcome;
  // A program that reads its input to the end would otherwise never exit.
  closeInput();
  outcome.out = std::move(outBuffer_);
  outBuffer_.clear();
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Gives the next poll its timeout: the milliseconds left, or -1 for no limit. Once the deadline
  // has passed it kills the child and sets timedOut, so later calls return -1 without killing
  // again.
  auto killAt = [&] {
    if (timeoutMs < 0 || outcome.timedOut) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() > 0) return static_cast<int>(left.count());
    kill(pid_, SIGKILL);
    outcome.timedOut = true;
    return -1;
  };
  // Both pipes are drained together, because a child blocked on a full error pipe would never
  // finish its output. poll ignores entries whose descriptor is -1.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    int ready = poll(fds, 2, killAt());
    if (ready == 0) continue;
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char chunk[65536];
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  out_ = err_ = -1;
  int status = 0;
  rusage usage{};
  // Without pipes to watch, its end is waited for by polling.
  for (;;) {
    // Blocks when there is no bound or the child has been killed; otherwise it only looks, and the
    // loop naps 10 ms between looks so that the deadline is still kept.
    pid_t ended = wait4(pid_, &status, timeoutMs < 0 || outcome.timedOut ? 0 : WNOHANG, &usage);
    if (ended == pid_ || (ended < 0 && errno != EINTR)) break;
    if (ended == 0 && killAt() >= 0) poll(nullptr, 0, 10);
  }
  pid_ = -1;
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  outcome.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

std::vector<std::string> plus(std::vector<std::string> env, const std::vector<std::string>& more) {
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

bool endsWithin(pid_t pid, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    siginfo_t info{};
    // With WNOHANG waitid also returns 0 when nothing has ended, and si_pid then stays 0, hence
    // the second test. WNOWAIT leaves the child to be reaped later.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Exit run(const std::string& path, const std::string& input, const std::vector<std::string>& env,
            const std::vector<std::string>& args) {
  Child child(path, env, args);
  // A forked writer feeds the input, so that neither side can block the
  // other on a full pipe.
  pid_t writer = fork();
  if (writer == 0) {
    child.write(input);
    // _exit also skips the destructor of this process's copy of child, which would kill the
    // program.
    _exit(0);
  }
  // The writer holds its own copy of the input's descriptor; with this one closed, the program
  // sees the end of its input as soon as the writer exits.
  child.closeInput();
  Exit outcome = child.finish();
  while (waitpid(writer, nullptr, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

// Nothing accepts: the kernel completes connections into the listen backlog, so a client connects
// and then waits for an answer.
SilentSocket::SilentSocket(std::string path) : path_(std::move(path)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path is refused too, because the zeroed last byte must remain as the
  // terminator that copy does not write.
  if (path_.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path_);
  path_.copy(address.sun_path, sizeof address.sun_path - 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
  // Not SOCK_CLOEXEC, which macOS lacks.
  bool listening = fd_ >= 0 && fcntl(fd_, F_SETFD, FD_CLOEXEC) == 0 &&
                   bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 8) == 0;
  if (!listening) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("cannot listen at " + path_);
  }
}

SilentSocket::~SilentSocket() {
  close(fd_);
  unlink(path_.c_str());
}

}  // namespace process_testing
