// A stream of calls that each post one event, kept at the pace of the
// desktop that handles them (ei/pace.h) and bounded: a caller never runs
// further ahead of the replies than a set number of calls. Shared by the
// backends that post through Notify calls on the bus.
#pragma once

#include <chrono>
#include <cstdint>

#include "ei/pace.h"

struct sd_bus;
struct sd_bus_message;

namespace dbus {

// Every this many calls one waits for its reply, so that at most this many
// wait unanswered. Without replies mutter falls behind and drops the
// pointer's focus and events; with more in flight at once it merges more
// of the motions queued in one frame.
inline constexpr std::uint64_t kRoundTripEvery = 32;

class Stream {
 public:
  // On this bus, which the caller keeps open for as long as the stream;
  // every `roundTripEvery`-th call waits for its reply. A peer that may
  // handle its calls out of their order is given 1: each call waits.
  explicit Stream(sd_bus* bus, std::uint64_t roundTripEvery = kRoundTripEvery)
      : bus_(bus), roundTripEvery_(roundTripEvery) {}

  // Sends the call and takes it over; null is ignored.
  void send(sd_bus_message* message);
  // Writes what is queued and handles the replies already there.
  void flush();
  // The peer or the bus went away: nothing is sent after it.
  bool failed() const { return failed_; }

 private:
  sd_bus* bus_;
  std::uint64_t roundTripEvery_;
  // Calls sent: every roundTripEvery_-th waits for its reply.
  std::uint64_t calls_ = 0;
  eis::Pace pace_;
  bool failed_ = false;
};

}  // namespace dbus
