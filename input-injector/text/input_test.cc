// input-injector-text against the standard streams a careless host hands
// it: a non-blocking pipe, a directory, a connection reset, a reader that
// has gone. It never types half a text, and a failure is one line and
// status 1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/process.h"

namespace {

struct Ended {
  int status = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

std::string drain(int fd) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

// Runs the companion in the us layout with `in` as its standard input and,
// unless `out` is given, a pipe on standard output; `feed` runs once it has
// started.
Ended runText(int in, int out = -1, const std::function<void()>& feed = {},
              std::vector<std::string> arguments = {"--layout", "us"}) {
  int outPipe[2] = {-1, -1}, errPipe[2];
  if (out < 0) process_testing::makePipe(outPipe);
  process_testing::makePipe(errPipe);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out >= 0 ? out : outPipe[1], 1);
    dup2(errPipe[1], 2);
    std::vector<char*> argv{const_cast<char*>(TEXT_PATH)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(TEXT_PATH, argv.data());
    _exit(127);
  }
  if (outPipe[1] >= 0) close(outPipe[1]);
  close(errPipe[1]);
  if (feed) feed();
  Ended ended;
  if (outPipe[0] >= 0) ended.out = drain(outPipe[0]);
  ended.err = drain(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  if (outPipe[0] >= 0) close(outPipe[0]);
  close(errPipe[0]);
  return ended;
}

void expectOneLineOfFailure(const Ended& ended, const std::string& naming) {
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.err.find('\n'), ended.err.size() - 1) << ended.err;
  EXPECT_NE(ended.err.find(naming), std::string::npos) << ended.err;
}

TEST(TextInput, ANonBlockingPipeIsWaitedOnToItsEnd) {
  int fds[2];
  process_testing::makePipe(fds, /*nonBlocking=*/true);
  Ended ended = runText(fds[0], -1, [&] {
    close(fds[0]);
    // The companion meets an empty pipe first, then a pause mid-text.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(write(fds[1], "ab ", 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(write(fds[1], "ba", 2), 2);
    close(fds[1]);
  });
  EXPECT_EQ(ended.status, 0) << ended.err;
  // a, b, space, b, a: each a press and a release.
  EXPECT_EQ(ended.out, "K 0 1\nK 0 0\nK 11 1\nK 11 0\nK 49 1\nK 49 0\nK 11 1\nK 11 0\nK 0 1\nK 0 0\n");
}

TEST(TextInput, ADirectoryIsAReadError) {
  int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  expectOneLineOfFailure(runText(directory), "Is a directory");
  close(directory);
}

TEST(TextInput, AConnectionResetMidTextTypesNothing) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  int host = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(host, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int in = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(in, 0);
  Ended ended = runText(in, -1, [&] {
    close(in);
    ASSERT_EQ(write(host, "half of ", 8), 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Closing with a zero linger resets the connection.
    linger reset{1, 0};
    setsockopt(host, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(host);
  });
  close(listener);
  expectOneLineOfFailure(ended, "Connection reset");
}

TEST(TextInput, AReaderThatHasGoneIsAFailedWriteNotASignal) {
  int out[2];
  process_testing::makePipe(out);
  close(out[0]);
  int in = process_testing::bytesFd("abc");
  Ended ended = runText(in, out[1]);
  close(out[1]);
  close(in);
  expectOneLineOfFailure(ended, "standard output");
}

// A closed standard output takes nothing: the lines are not typed, and
// the host is told.
TEST(TextInput, AClosedOutputIsAFailedWrite) {
  process_testing::Launch launch;
  launch.args = {"--layout", "us", "hello"};
  launch.in = process_testing::toNull();
  launch.out = process_testing::closedStream();
  process_testing::Child text(TEXT_PATH, launch);
  process_testing::Exit outcome = text.finish(30000);
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "input-injector-text: could not write the lines to standard output: it is closed\n");
}

TEST(TextInput, AMalformedLayoutIsAUsageErrorInOneEscapedLine) {
  for (const char* layout :
       {"us,intl,extra", ",intl", "us,", "us\x1b]0;title\a,intl,", "us+de", "us:2", "de(nodeadkeys)"}) {
    int in = process_testing::bytesFd("abc");
    Ended ended = runText(in, -1, {}, {"--layout", layout});
    close(in);
    EXPECT_EQ(ended.status, 2) << layout;
    EXPECT_EQ(ended.out, "") << layout;
    EXPECT_EQ(ended.err.find('\n'), ended.err.size() - 1) << ended.err;
    EXPECT_EQ(ended.err.find_first_of("\x1b\a"), std::string::npos) << ended.err;
  }
}

}  // namespace
