// Reading the command stream from descriptors of every kind a POSIX host
// hands over: files, pipes, non-blocking pipes and terminals.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/line_reader.h"
#include "testing/process.h"

namespace injector {
namespace {

using namespace std::string_literals;

using testing_process::bytesFd;

std::vector<std::string> readLines(const std::string& bytes) {
  int fd = bytesFd(bytes);
  LineReader reader(fd);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  close(fd);
  return lines;
}

TEST(LineReader, Framing) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(readLines(""), Lines{});
  EXPECT_EQ(readLines("\n"), Lines{""});
  EXPECT_EQ(readLines("a\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(readLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(readLines("a\nlast"), (Lines{"a", "last"}));
  EXPECT_EQ(readLines("a\nlast\r"), (Lines{"a", "last"}));
  EXPECT_EQ(readLines("a\rb\n\r\r\n"), (Lines{"a\rb", "\r"}));
  EXPECT_EQ(readLines("a\0b\n"s), (Lines{"a\0b"s}));
}

TEST(LineReader, LinesLongerThanAnyBuffer) {
  std::string huge(3 * 1000 * 1000, 'x');
  EXPECT_EQ(readLines("a\n" + huge + "\nb"), (std::vector<std::string>{"a", huge, "b"}));
}

// A non-blocking descriptor that has nothing yet is not the end of input.
TEST(LineReader, WaitsOnANonBlockingDescriptor) {
  int ends[2];
  testing_process::makePipe(ends, true);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(ends[1], "M 1 2\n", 6), 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(ends[1], "last", 4), 4);
    close(ends[1]);
  });
  LineReader reader(ends[0]);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  writer.join();
  close(ends[0]);
  EXPECT_EQ(lines, (std::vector<std::string>{"M 1 2", "last"}));
}

// A terminal is where Darwin's poll() fails: the wait must block there too,
// not return at once and spin until the line comes.
TEST(LineReader, WaitsOnANonBlockingTerminalWithoutSpinning) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(terminal, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(terminal, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(write(master, "M 1 2\n", 6), 6);
  });
  std::clock_t cpuBefore = std::clock();
  LineReader reader(terminal);
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  EXPECT_EQ(line, "M 1 2");
  EXPECT_LT(cpuSeconds, 0.25) << "the wait for the line burnt the processor";
  writer.join();
  close(terminal);
  close(master);
}

TEST(LineReader, ReadErrorEndsTheInput) {
  LineReader reader(-1);
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
}

}  // namespace
}  // namespace injector
