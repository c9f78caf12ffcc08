// An EIS server of the test's own (fake_eis) on a socket in a directory of
// its own, for the faults no real mutter shows on purpose: a keyboard whose
// keymap's file is shorter than the size stated ("keymap-short") or is
// emptied once handed over ("keymap-shrinks"), beside a whole one
// ("keymap"); a server that is gone before it takes a connection
// ("closes"), or that refuses a client ("refuses") or is gone ("drops")
// while its handshake is under way. Stopped by process id.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "testing/process.h"

namespace mutter_testing {

class FakeEis {
 public:
  // Starts the server and waits until it listens; throws if it does not.
  explicit FakeEis(const std::string& mode);
  ~FakeEis();
  FakeEis(const FakeEis&) = delete;
  FakeEis& operator=(const FakeEis&) = delete;

  // A new connection to the server, as mutter's ConnectToEIS hands one
  // out; -1 when it cannot be made.
  int connect() const;
  // What the server printed next ("key 30 1"), or nothing within the
  // timeout.
  std::optional<std::string> readLine(int timeoutMs) { return server_->readLine(timeoutMs); }
  // Whether the server has ended by itself within the timeout; it is
  // stopped if not.
  bool exited(int timeoutMs) { return !server_->finish(timeoutMs).timedOut; }

 private:
  std::string dir_;
  std::unique_ptr<process_testing::Child> server_;
};

}  // namespace mutter_testing
