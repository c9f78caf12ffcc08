// A mutter remote desktop of the test's own (fake_mutter) on a private
// session bus of its own, for the faults no real mutter shows on purpose:
// a session whose Start is never answered ("never-start"). Both are
// stopped by process id.
#pragma once

#include <memory>
#include <string>

#include "testing/process.h"

namespace mutter_testing {

class FakeMutter {
 public:
  // Starts the bus and the remote desktop on it; throws if either does not
  // start.
  explicit FakeMutter(const std::string& mode);
  ~FakeMutter();
  FakeMutter(const FakeMutter&) = delete;
  FakeMutter& operator=(const FakeMutter&) = delete;

  // For DBUS_SESSION_BUS_ADDRESS.
  std::string busAddress() const { return "unix:path=" + dir_ + "/bus"; }
  // Whether the session was stopped within the timeout.
  bool stopped(int timeoutMs) { return mutter_->readLine(timeoutMs) == "stopped"; }

 private:
  std::string dir_;
  std::unique_ptr<process_testing::Child> bus_;
  std::unique_ptr<process_testing::Child> mutter_;
};

}  // namespace mutter_testing
