// How long start-up may wait for the servers: a deadline that the start-up
// makes once and hands to each attempt, so that a server that accepts the
// connection and never answers (stopped, frozen, a stray listener) ends
// the wait, and the next backend is tried. A header alone, for the product,
// the check and input-injector-text.
#pragma once

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "backend/servers.h"

namespace backend {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // How long one server (the Wayland compositor with mutter's session bus,
  // or the X display) may take to answer at start-up: a live one answers
  // in milliseconds, even on a loaded machine.
  static constexpr std::chrono::seconds kPerServer{3};

  // All of start-up: each server of kServerOrder in turn gets its share,
  // kPerServer each.
  static Deadline startUp() { return Deadline(Clock::now(), Clock::now() + kPerServer * std::size(kServerOrder)); }
  // A bound of its own, `length` from now: for a wait that is not a
  // server's answer (a person's, in a desktop's dialog).
  static Deadline lasting(Clock::duration length) { return Deadline(Clock::now(), Clock::now() + length); }
  // No bound: for the waits after start-up, where a stall loses nothing.
  static Deadline never() { return Deadline(Clock::now(), Clock::time_point::max()); }

  // The share of the server tried next: kPerServer from now, whatever
  // time went by before it. The bound is on the time spent waiting on the
  // servers: a program stopped (SIGSTOP, a suspended terminal) during one
  // server's share must not take the next server for silent.
  Deadline share() const {
    Clock::time_point now = Clock::now();
    return Deadline(now, now + kPerServer);
  }

  Clock::time_point end() const { return end_; }
  bool unbounded() const { return end_ == Clock::time_point::max(); }
  bool passed() const { return !unbounded() && Clock::now() >= end_; }

  // What is left, for poll(): milliseconds rounded up, 0 once passed, -1
  // when unbounded.
  int pollTimeout() const {
    if (unbounded()) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
  }

  // How long it allowed from its making, in words: "3 s", "2.5 s".
  std::string length() const {
    auto tenths = std::chrono::round<std::chrono::duration<int64_t, std::deci>>(end_ - begin_).count();
    char text[32];
    if (tenths % 10 == 0) std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(tenths / 10));
    else std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(tenths) / 10);
    return text;
  }

 private:
  Deadline(Clock::time_point begin, Clock::time_point end) : begin_(begin), end_(end) {}

  Clock::time_point begin_;
  Clock::time_point end_;
};

// The one way every program says it: "X display :5 did not answer within
// 3 s", for `server` "X display :5".
inline std::string didNotAnswer(const std::string& server, const Deadline& bound) {
  return server + " did not answer within " + bound.length();
}

}  // namespace backend
