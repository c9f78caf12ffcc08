// A mutter remote desktop of the test's own (fake_mutter) on a private
// session bus of its own, for the fault no real mutter shows on purpose: a
// session whose Start is never answered. Both are stopped by process id.
#pragma once

#include <memory>
#include <string>

#include "testing/process.h"

namespace mutter_testing {

class FakeMutter {
 public:
  // Starts the bus and the remote desktop on it; throws if either does not
  // start.
  FakeMutter();
  ~FakeMutter();
  FakeMutter(const FakeMutter&) = delete;
  FakeMutter& operator=(const FakeMutter&) = delete;

  // For DBUS_SESSION_BUS_ADDRESS.
  std::string busAddress() const { return "unix:path=" + dir_ + "/bus"; }

 private:
  std::string dir_;
  std::unique_ptr<testing_process::Child> bus_;
  std::unique_ptr<testing_process::Child> mutter_;
};

}  // namespace mutter_testing
