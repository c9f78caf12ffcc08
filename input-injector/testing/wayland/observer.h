// The observer client (observer_main.cc) as a test sees it: started on a
// compositor, read line by line; and the product started beside it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/wayland/launch.h"
#include "testing/process.h"

namespace wayland_testing {

class Observer {
 public:
  // Starts it, fullscreen on the output-th output in the order of their
  // names (or where the compositor likes, for -1), and waits until it has
  // drawn its window.
  explicit Observer(const Compositor& compositor, int output = -1);
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  // Its window's size, in logical pixels.
  int width() const { return width_; }
  int height() const { return height_; }

  // The next line it prints, within the timeout.
  std::optional<std::string> next(int timeoutMs = 10000);
  // The lines up to and with the first one that starts with `prefix`;
  // empty when none comes within the timeout.
  std::vector<std::string> until(const std::string& prefix, int timeoutMs = 10000);
  // The lines it prints until it has been quiet for `quietMs`.
  std::vector<std::string> drain(int quietMs = 300);

 private:
  process_testing::Child child_;
  int width_ = 0, height_ = 0;
};

// The product, running on the compositor with its input open. A seat that
// had no devices gets them only when the product's appear, so it sends
// probe moves until the observer sees one, and then takes what the observer
// printed meanwhile (startUp()).
class Product {
 public:
  // The probes alternate between (probeX, probeY) and one pixel further,
  // which must lie in the observer's window.
  Product(const std::string& path, const Compositor& compositor, Observer& observer,
          const std::vector<std::string>& extraEnvironment = {}, int probeX = 1, int probeY = 1);

  void write(const std::string& bytes) { child_.write(bytes); }
  // Ends its input, as the host's last line does.
  void closeInput() { child_.closeInput(); }
  // Closes its input and waits for its end.
  process_testing::Exit finish() { return child_.finish(); }
  // What the observer printed while the product's devices appeared.
  const std::vector<std::string>& startUp() const { return startUp_; }
  pid_t pid() const { return child_.pid(); }

 private:
  // What it runs with, kept for the check that a failed probe asks.
  std::vector<std::string> env_;
  process_testing::Child child_;
  std::vector<std::string> startUp_;
};

// Sends presses and releases of F1 (evdev 59) until the observer sees one:
// a seat without a keyboard gets one at the product's first key, and a
// window receives keys only once it has learnt of it. Then one F2 (evdev
// 60), read back, so that no late probe is left to pass for a fence.
// Returns what the observer printed meanwhile.
std::vector<std::string> probeKeyboard(Product& product, Observer& observer);

// The lines that start with one of the prefixes, in their order.
std::vector<std::string> only(const std::vector<std::string>& lines,
                              const std::vector<std::string>& prefixes);
// The lines, one per line, for failure messages.
std::string joined(const std::vector<std::string>& lines);

}  // namespace wayland_testing
