// Calls on a bus through sd-bus, each waited for until a deadline: a bus or
// a peer that never answers holds the caller no longer than that.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>
#include <string>

namespace dbus {

using Clock = std::chrono::steady_clock;

// What is left until the deadline, as sd-bus takes a time-out: UINT64_MAX
// for none (Deadline::never()'s end).
uint64_t left(Clock::time_point deadline);

// Handles what has arrived, then waits, until `done` or the deadline;
// false at the deadline or when the connection failed.
bool pump(sd_bus* bus, Clock::time_point deadline, const std::function<bool()>& done);

// The error of a call, or of a wait for a signal, that the deadline ended.
inline constexpr const char* kNoAnswer = "no answer in time";

// A reply, or the error in words.
struct Reply {
  sd_bus_message* message = nullptr;
  std::string error;
  std::string errorName;
  Reply() = default;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() { sd_bus_message_unref(message); }
  explicit operator bool() const { return message && error.empty(); }
  // The call ran out of time: the peer's silence, not its refusal.
  bool unanswered() const;
};

// Sends the call (and takes it over) and waits for its reply until the
// deadline.
void call(sd_bus* bus, sd_bus_message* message, Clock::time_point deadline, Reply& reply);

// A method call, or null; and a call of Properties.Get for one property.
sd_bus_message* method(sd_bus* bus, const std::string& destination, const std::string& path, const char* interface,
                       const char* member);
sd_bus_message* getProperty(sd_bus* bus, const std::string& destination, const std::string& path,
                            const char* interface, const char* name);

// The next value of the reply, of this basic type.
template <typename T>
bool read(const Reply& reply, char type, T& value) {
  return sd_bus_message_read_basic(reply.message, type, &value) > 0;
}

// A property's value, inside its variant.
template <typename T>
bool readVariant(const Reply& reply, char type, T& value) {
  const char contents[2] = {type, 0};
  return sd_bus_message_enter_container(reply.message, 'v', contents) > 0 && read(reply, type, value);
}

}  // namespace dbus
