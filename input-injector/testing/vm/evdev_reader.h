// A reader of the kernel's evdev events for tests in the VM: it watches
// /dev/input from its construction, opens the first new device with the
// given name as soon as its node appears (a reader gets only the events
// sent after it opened the node), and shows its events as words.
#pragma once

#include <linux/input.h>

#include <optional>
#include <string>
#include <vector>

namespace vm_testing {

class EvdevReader {
 public:
  explicit EvdevReader(std::string name = "input-injector");
  ~EvdevReader();
  EvdevReader(const EvdevReader&) = delete;
  EvdevReader& operator=(const EvdevReader&) = delete;

  // Waits for the device and opens it; false when none came in time.
  bool open(int timeoutMs = 5000);
  int fd() const { return fd_; }

  // The next frame: its events up to the SYN_REPORT, as words ("ABS_X 25600
  // ABS_Y 51200", "BTN_LEFT 1", "KEY 30 1", "SYN_DROPPED"); nothing when
  // none is complete within the timeout or the device went away.
  std::optional<std::string> frame(int timeoutMs = 5000);
  // Every frame until the device goes away (or the timeout passes).
  std::vector<std::string> untilGone(int timeoutMs = 10000);
  // Whether the device went away.
  bool gone() const { return gone_; }

 private:
  bool read(int timeoutMs);

  std::string name_;
  int watch_ = -1;
  int fd_ = -1;
  bool gone_ = false;
  std::vector<input_event> pending_;
};

// One event as words ("ABS_X 25600").
std::string describe(const input_event& event);

}  // namespace vm_testing
