// Both executables under faults of their surroundings: unusable standard
// streams, input that trickles in, a very long stream, stop signals, and a
// reader that goes away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/process.h"

namespace {

using namespace std::string_literals;
using process_testing::Child;
using process_testing::run;

// Starts path with these descriptors as its standard streams; -1 leaves
// that stream closed. SIGPIPE is set to its default or ignored, as a parent
// process may leave it.
pid_t spawn(const char* path, int in, int out, int err, bool ignorePipe = false) {
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) {
    int fds[3] = {in, out, err};
    for (int i = 0; i < 3; ++i) {
      if (fds[i] < 0) {
        close(i);
      } else if (fds[i] != i) {
        dup2(fds[i], i);
      }
    }
    signal(SIGPIPE, ignorePipe ? SIG_IGN : SIG_DFL);
    // No display: a developer's desktop must not receive these streams.
    unsetenv("DISPLAY");
    process_testing::refuseHostUinput(path);
    execl(path, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

struct Ended {
  bool ended = false;  // false: still running at the deadline, and killed
  int status = 0;
  rusage usage{};
  double cpuSeconds() const {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
};

// Waits for the child to end, at most timeoutMs (-1: without a limit).
Ended waitFor(pid_t pid, int timeoutMs = -1) {
  Ended result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pid_t got = wait4(pid, &result.status, timeoutMs < 0 ? 0 : WNOHANG, &result.usage);
    if (got == pid) {
      result.ended = true;
      return result;
    }
    if (got < 0 && errno != EINTR) return result;
    if (timeoutMs >= 0 && std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &result.status, 0, &result.usage);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string drain(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    process_testing::makePipe(fds);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

const char* const kExecutables[] = {PRODUCT_PATH, TRACE_PATH};

// The product is given input only where it posts nowhere: on Linux without
// a display. On macOS, unless the build asks for it, the tests that feed
// it lines run the trace build alone.
constexpr bool kProductTakesInput = RUN_PRODUCT_ON_INPUT;

std::vector<const char*> executablesGivenInput() {
  if (kProductTakesInput) return {PRODUCT_PATH, TRACE_PATH};
  std::printf("input-injector held back: it would post into this Mac's desktop "
              "(configure with -DINJECTOR_TESTS_POST_EVENTS=ON to run it)\n");
  return {TRACE_PATH};
}

// No line ever arrives, so even the macOS product posts nothing here.
TEST(Faults, UnusableStandardInputEndsAtOnceAndSilently) {
  for (const char* path : kExecutables) {
    for (const char* kind : {"closed", "directory", "/dev/null"}) {
      int in = -1;
      if (kind == "directory"s) in = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (kind == "/dev/null"s) in = open("/dev/null", O_RDONLY | O_CLOEXEC);
      Pipe out, err;
      pid_t pid = spawn(path, in, out.write, err.write);
      if (in >= 0) close(in);
      out.closeWrite();
      err.closeWrite();
      Ended ended = waitFor(pid, 20000);
      ASSERT_TRUE(ended.ended) << path << " with standard input " << kind;
      EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << path << " " << kind;
      EXPECT_EQ(drain(out.read) + drain(err.read), "") << path << " " << kind;
    }
  }
}

TEST(Faults, TraceWithStandardOutputClosedStillEndsWell) {
  Pipe in, err;
  pid_t pid = spawn(TRACE_PATH, in.read, -1, err.write);
  in.closeRead();
  err.closeWrite();
  writeAll(in.write, "M 1 2\nK 56 1\nW 3\n");
  in.closeWrite();
  Ended ended = waitFor(pid, 20000);
  ASSERT_TRUE(ended.ended);
  EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0);
  EXPECT_EQ(drain(err.read), "");
}

// Multi-byte characters that matter to the splitter and the dispatch, a
// carriage return before a line feed, and a last line without one.
const std::string kTrickled =
    "M 1 2\n\u212a 56 1\nD 0 3.5 4\nM \u0301 5\nU 0 1e3 -0\r\nM x\u00a0 \U000110bd 9\nW -3\nM 7 8";

// Sent one byte at a time with pauses inside lines and inside UTF-8
// sequences, the stream gives the events it gives when it comes whole, and
// at each pause exactly the events of the lines already complete.
TEST(Faults, ByteByByteWithPausesGivesTheSameEvents) {
  const std::string whole = run(TRACE_PATH, kTrickled).out;
  ASSERT_EQ(std::count(whole.begin(), whole.end(), '\n'), 7);
  const std::size_t pauses[] = {
      kTrickled.find("\u212a") + 1,  // inside the Kelvin sign
      kTrickled.find("\u212a") + 2,
      kTrickled.find("3.5") + 2,     // inside a number
      kTrickled.find("\u0301") + 1,  // inside a combining mark after a space
      kTrickled.find("\r") + 1,      // between the carriage return and the line feed
      kTrickled.find("\U000110bd") + 3,
      kTrickled.size() - 1,          // inside the last line
  };
  Child child(TRACE_PATH);
  std::string got;
  std::size_t sent = 0;
  for (std::size_t pause : pauses) {
    for (; sent < pause; ++sent) child.write(kTrickled.substr(sent, 1));
    // Every complete line has its event out, and no other line has.
    std::string complete = kTrickled.substr(0, kTrickled.rfind('\n', sent - 1) + 1);
    const std::string expected = run(TRACE_PATH, complete).out;
    while (got.size() < expected.size()) {
      auto line = child.readLine(20000);
      if (!line) break;
      got += *line + "\n";
    }
    EXPECT_EQ(got, expected) << "paused after byte " << sent;
    EXPECT_EQ(child.readLine(50), std::nullopt) << "paused after byte " << sent;
  }
  for (; sent < kTrickled.size(); ++sent) child.write(kTrickled.substr(sent, 1));
  auto outcome = child.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(got + outcome.out, whole);
  EXPECT_EQ(outcome.err, "");
}

// Every kind of line, whole lines only, about 64 KiB.
std::string mixedBlock() {
  const std::string lines[] = {
      "M 640 400\n", "D 0 640 400\n", "M 650 410\n", "U 0 650 410\n", "D 2 1 1\n", "U 2 1 1\n",
      "K 56 1\n", "K 0 1\n", "K 0 0\n", "K 56 0\n", "W 3\n", "W -2147483649\n", "\n", "m 1 2\n",
      "\u212a 58 1\n", "\u212a 58 0\n", "M \u0301 5\r\n", "\xff\xfe \xc0 1\n", "D 7 1e999 nan\n",
      "U 7 0x1p4 -0\n", "M " + std::string(300, '9') + " 1\n", std::string(200, ' ') + "\n",
  };
  std::string block;
  while (block.size() < 64 * 1024)
    for (const std::string& line : lines) block += line;
  return block;
}

// Peak resident memory, in KiB, of the executable reading what write puts
// into its standard input, made on the fly by a writer process.
long peakMemoryKiB(const char* path, const std::function<void(int)>& write) {
  Pipe in;
  int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = spawn(path, in.read, sink, sink);
  close(sink);
  in.closeRead();
  pid_t writer = fork();
  if (writer == 0) {
    write(in.write);
    _exit(0);
  }
  in.closeWrite();
  Ended ended = waitFor(pid);
  waitpid(writer, nullptr, 0);
  EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << path;
  return process_testing::peakKiB(ended.usage);
}

// This many bytes of the mixed block.
long peakMemoryKiB(const char* path, long long bytes) {
  return peakMemoryKiB(path, [bytes](int fd) {
    const std::string block = mixedBlock();
    for (long long done = 0; done < bytes; done += static_cast<long long>(block.size()))
      writeAll(fd, block);
  });
}

// Memory does not grow with the length of the stream: a gigabyte peaks no
// higher than a megabyte does, give or take a few pages of allocator slack.
TEST(Faults, GigabyteStreamKeepsMemoryFlat) {
  for (const char* path : executablesGivenInput()) {
    long small = peakMemoryKiB(path, 1LL << 20);
    long large = peakMemoryKiB(path, 1LL << 30);
    RecordProperty(std::string(path).substr(std::string(path).rfind('/') + 1) + "_peak_kib",
                   std::to_string(small) + " after 1 MiB, " + std::to_string(large) + " after 1 GiB");
    EXPECT_LT(large, small + 4 * 1024) << path << ": " << small << " KiB after 1 MiB, " << large
                                       << " KiB after 1 GiB";
  }
}

// Nor with the length of one line, whatever makes it long: 100 MB of junk
// after a command's words, of one word that names no command, of spaces
// between the words, or of one number word the command reads (as x, as y,
// or the leading zeros of a button), each without a line feed until its
// end, peak no higher than a megabyte of short lines.
TEST(Faults, HundredMegabyteLineKeepsMemoryFlat) {
  constexpr std::size_t kLine = 100 * 1000 * 1000;
  struct Shape {
    const char* name;
    std::string before, filler, after;
  };
  const Shape shapes[] = {
      {"junk after M 1 2", "M 1 2 ", "x", "\nM 3 4\n"},
      {"one word", "", "x", "\nM 3 4\n"},
      {"spaces between the words", "M 1", " ", "2\n"},
      {"a number word as x", "M ", "7", " 1\n"},
      {"a number word as y", "M 1 ", "7", "\n"},
      {"zeros before a button", "D ", "0", "1 5 5\n"},
  };
  for (const char* path : executablesGivenInput()) {
    long small = peakMemoryKiB(path, 1LL << 20);
    for (const Shape& shape : shapes) {
      long large = peakMemoryKiB(path, [&shape](int fd) {
        writeAll(fd, shape.before);
        const std::string chunk(64 * 1024, shape.filler[0]);
        for (std::size_t done = 0; done < kLine; done += chunk.size()) writeAll(fd, chunk);
        writeAll(fd, shape.after);
      });
      EXPECT_LT(large, small + 4 * 1024) << path << ", " << shape.name << ": " << large
                                         << " KiB, against " << small << " KiB after 1 MiB of lines";
    }
  }
}

// A word that counts, of 100 MB, under a limit on the address space that
// a copy of it would not fit: it is read in bounded memory, so the program
// posts every line and ends in silence with status 0.
TEST(Faults, AHugeWordUnderAMemoryLimitIsStillRead) {
  std::string input = "M 1 2\nM " + std::string(100 * 1000 * 1000, '1') + " 2\nM 3 4\n";
  for (const char* path : executablesGivenInput()) {
    SCOPED_TRACE(path);
    Child child("prlimit", {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"},
                {"--as=" + std::to_string(128 << 20), "--", path});
    EXPECT_TRUE(child.write(input));
    process_testing::Exit outcome = child.finish(60000);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    if (std::string(path) == TRACE_PATH) {
      EXPECT_EQ(outcome.out,
                "mouseMoved x=1 y=2 button=0 clicks=1 flags=0x0\nmouseMoved x=inf y=2 button=0 clicks=1 flags=0x0\n"
                "mouseMoved x=3 y=4 button=0 clicks=1 flags=0x0\n");
    } else {
      EXPECT_EQ(outcome.out, "");
    }
  }
}

// Stopped and continued again and again while it reads, with lines that
// arrive in pieces meanwhile, the trace has every line's event once, in order.
TEST(Faults, StopAndContinueLoseAndRepeatNothing) {
  constexpr int kLines = 20000;
  std::string stream, expected;
  for (int i = 0; i < kLines; ++i) {
    stream += "M " + std::to_string(i) + " 1\n";
    expected += "mouseMoved x=" + std::to_string(i) + " y=1 button=0 clicks=1 flags=0x0\n";
  }
  Child child(TRACE_PATH);
  pid_t writer = fork();
  if (writer == 0) {
    // Pieces of 7 bytes cut lines anywhere; the pauses let the stops land
    // while the program waits in a read.
    for (std::size_t at = 0; at < stream.size(); at += 7) {
      child.write(stream.substr(at, 7));
      if (at % 700 == 0) usleep(1000);
    }
    _exit(0);
  }
  pid_t stopper = fork();
  if (stopper == 0) {
    for (int i = 0; i < 300; ++i) {
      kill(child.pid(), SIGSTOP);
      usleep(1000);
      kill(child.pid(), SIGCONT);
      usleep(2000);
    }
    kill(child.pid(), SIGCONT);
    _exit(0);
  }
  child.closeInput();
  auto outcome = child.finish();
  waitpid(writer, nullptr, 0);
  waitpid(stopper, nullptr, 0);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(outcome.out == expected) << "got " << std::count(outcome.out.begin(), outcome.out.end(), '\n')
                                       << " lines of " << kLines;
}

// A reader that closes the trace's standard output: with SIGPIPE at its
// default the trace ends by it, as a filter does; with SIGPIPE ignored it
// reads on silently to the end of its input. Either way it ends as soon as
// its input does, and it does not spin while it waits.
TEST(Faults, TraceReaderThatClosesOutput) {
  for (bool ignorePipe : {false, true}) {
    Pipe in, out, err;
    pid_t pid = spawn(TRACE_PATH, in.read, out.write, err.write, ignorePipe);
    in.closeRead();
    out.closeWrite();
    err.closeWrite();
    writeAll(in.write, "M 1 2\n");
    char first[64];
    EXPECT_GT(read(out.read, first, sizeof first), 0);
    out.closeRead();
    for (int i = 0; i < 100; ++i) writeAll(in.write, "M 3 4\nK 56 1\n");
    // Idle with the input still open: a loop on the failed write would burn
    // the whole second.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    in.closeWrite();
    Ended ended = waitFor(pid, 20000);
    ASSERT_TRUE(ended.ended) << "still running after its input ended";
    if (ignorePipe) {
      EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0);
    } else {
      EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGPIPE);
    }
    EXPECT_LT(ended.cpuSeconds(), 0.5);
    EXPECT_EQ(drain(err.read), "");
  }
}

}  // namespace
