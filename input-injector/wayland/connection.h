// One connection to a Wayland compositor, shared by every Wayland backend:
// opened silently, with the registry walked and followed, and the flushing
// and the end-of-input round trip that delivery needs.
#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/deadline.h"

namespace wayland {

// One global the compositor announced.
struct Global {
  uint32_t name;
  std::string interface;
  uint32_t version;
};

class Connection {
 public:
  // Connects to the compositor that the client library picks
  // (WAYLAND_DISPLAY, XDG_RUNTIME_DIR) and walks its registry by `bound`;
  // null when none is reachable or it fails at once, silent() when it
  // accepted and did not answer in time. Never prints: the library's log
  // handler is replaced first, for the whole process.
  // A WAYLAND_SOCKET that names a standard stream is never taken: it is
  // stale, and the library would read commands' bytes as the protocol and
  // close the stream (handedStandardStream()).
  static std::unique_ptr<Connection> open(const backend::Deadline& bound);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wl_display* display() const { return display_; }
  wl_registry* registry() const { return registry_; }
  // The compositor's socket, for messages ("/run/user/1000/wayland-0").
  std::string socketPath() const;

  // The globals there now, in the order they were announced.
  const std::vector<Global>& globals() const { return globals_; }
  // The first global of this interface, or null.
  const Global* find(std::string_view interface) const;
  // Binds the global at the lower of its version and `version`.
  void* bind(const Global& global, const wl_interface* interface, uint32_t version) const;

  // Calls `added` for every global announced and `removed` for every one
  // removed after the call, until forget(owner).
  void follow(const void* owner, std::function<void(const Global&)> added,
              std::function<void(uint32_t name)> removed);
  // Ends what follow(owner) started, so that an owner that goes before the
  // connection (a backend that did not connect) leaves it usable.
  void forget(const void* owner);

  // Waits until the compositor has handled everything sent so far and its
  // answers are dispatched. False once the connection has failed.
  bool roundtrip();
  // The same within `bound`, for start-up: a compositor that has not
  // answered by then is taken as silent(), and the connection as failed.
  bool roundtrip(const backend::Deadline& bound);
  // Sends what is queued, waiting while the socket is full, and dispatches
  // the events that have already arrived, without waiting for more.
  void flush();
  // Dispatches the events that have already arrived (outputs that came,
  // went or changed), without waiting for more and without a round trip:
  // called before an event placed in the layout, which may have changed
  // while the program waited for its line.
  void takeArrived();
  // The input is over: a flush and a round trip, so that nothing sent is
  // lost when the process ends.
  void finish();
  // Backends report the size of each request they queue. The client
  // library treats a full socket as a fatal error, so what is queued is
  // sent long before its buffer of 4096 bytes fills.
  void queued(std::size_t bytes);

  // A protocol error, or the compositor went away: nothing is sent after it.
  bool failed();
  // A bounded round trip ran out of time: the compositor accepted us and
  // does not answer (stopped or frozen); or a compositor is there that
  // cannot be used at all (its backlog full, its socket denied to this
  // user, a protocol error at once). failed() too.
  bool silent() const { return silent_; }
  // That, in one line: "wayland compositor /run/user/1000/wayland-0 did
  // not answer within 3 s".
  const std::string& unanswered() const { return unanswered_; }

 private:
  Connection() = default;
  // What connecting gave: the display, or none, and where a compositor is
  // there and cannot be used (its listen backlog stayed full until the
  // bound, its socket is denied to this user) its path and why.
  struct Reached {
    wl_display* display;
    std::string path;
    std::string unusable;
  };
  static Reached reach(const backend::Deadline& bound);
  static void global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version);
  static void globalRemove(void* data, wl_registry*, uint32_t name);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  std::vector<Global> globals_;
  struct Follower {
    const void* owner;
    std::function<void(const Global&)> added;
    std::function<void(uint32_t)> removed;
  };
  std::vector<Follower> followers_;
  std::size_t queued_ = 0;
  bool failed_ = false;
  bool silent_ = false;
  std::string unanswered_;
  // The socket's path where getpeername has none to give (a compositor
  // that never took the connection).
  std::string path_;
};

// The standard stream WAYLAND_SOCKET names ("standard input" for 0), read
// as the client library reads it; null when it names none.
const char* handedStandardStream();

// The time stamp of an event: milliseconds of the monotonic clock, wrapping
// as the protocol's 32 bits do.
uint32_t milliseconds();

}  // namespace wayland
