// mutter's emulated input as a careless or hostile peer hands it out: a
// socket whose other end closes at once, one that never speaks, one that
// speaks and then hangs up before the handshake ends. Each is refused, in
// the bound, without a fault. Built where the build has libei.
#include "ei/sender.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using backend::Deadline;
using backend::Outcome;

// A connected pair: the first end for Sender::open, the second the peer's.
void socketPair(int fds[2]) { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }

TEST(EisPeer, ThatClosesAtOnceIsRefused) {
  int fds[2];
  socketPair(fds);
  close(fds[1]);
  auto opened = eis::Sender::open(fds[0], {}, Deadline::startUp().share());
  EXPECT_FALSE(opened.made);
  EXPECT_EQ(opened.outcome.kind, Outcome::refused);
  EXPECT_EQ(opened.outcome.line, "the EIS server closed the connection");
}

TEST(EisPeer, ThatNeverSpeaksIsGivenUpInTheBound) {
  int fds[2];
  socketPair(fds);
  auto started = std::chrono::steady_clock::now();
  auto opened = eis::Sender::open(fds[0], {}, Deadline::startUp().share());
  EXPECT_LT(std::chrono::steady_clock::now() - started, Deadline::kPerServer + std::chrono::seconds(2));
  EXPECT_FALSE(opened.made);
  EXPECT_EQ(opened.outcome.kind, Outcome::refused);
  opened = {};
  // The peer sees the end of the connection that was given up.
  char byte;
  ssize_t got;
  do got = read(fds[1], &byte, 1);
  while (got > 0);
  EXPECT_EQ(got, 0);
  close(fds[1]);
}

TEST(EisPeer, ThatHangsUpAfterGarbageIsRefused) {
  int fds[2];
  socketPair(fds);
  ASSERT_EQ(write(fds[1], "\x01\x02\x03\x04\x05\x06\x07\x08", 8), 8);
  shutdown(fds[1], SHUT_WR);
  auto opened = eis::Sender::open(fds[0], {}, Deadline::startUp().share());
  EXPECT_FALSE(opened.made);
  EXPECT_EQ(opened.outcome.kind, Outcome::refused);
  close(fds[1]);
}

}  // namespace
