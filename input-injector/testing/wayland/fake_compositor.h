// Wayland compositors of the test's own, for the faults no real compositor
// shows on purpose: a stray listener where WAYLAND_DISPLAY points, and a
// small compositor that misbehaves in one chosen way.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/process.h"

namespace wayland_testing {

class SilentCompositor {
 public:
  // Listens on "wayland-0" in a fresh runtime directory; throws if it
  // cannot. A full one's backlog is filled by connections of the test's
  // own, as earlier clients fill a frozen compositor's: a connect is then
  // refused with EAGAIN.
  explicit SilentCompositor(bool full = false);
  ~SilentCompositor();
  SilentCompositor(const SilentCompositor&) = delete;
  SilentCompositor& operator=(const SilentCompositor&) = delete;

  // The socket's path, as the programs name it.
  std::string path() const { return dir_ + "/wayland-0"; }
  // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client of it.
  std::vector<std::string> clientEnvironment() const;

 private:
  std::string dir_;
  int listener_ = -1;
  std::vector<int> fillers_;
};

// fake_wayland_compositor run as a child on "wayland-0" in a fresh runtime
// directory: a seat with a pointer and a keyboard and the wlroots virtual
// input managers, which behaves but for its mode ("plain", "short-keymap":
// a keymap whose file is far shorter than its stated size,
// "protocol-error": every client refused with a protocol error, "bare":
// the seat alone, without the wlroots protocols, "seatless": the managers
// without a seat, and none made for a virtual pointer, "outputs": one
// output of 1280x1024 that replace() changes).
class FakeCompositor {
 public:
  // Returns once it listens; throws if it does not start. With a `program`
  // name it runs under that name ("labwc"), as its clients' kernel tells
  // it.
  explicit FakeCompositor(const std::string& mode, const std::string& program = "");
  ~FakeCompositor();
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  std::string path() const { return dir_ + "/wayland-0"; }
  std::vector<std::string> clientEnvironment() const;
  // The next input request a client made, as "button 272 1", "key 30 1" or
  // "motion X Y XEXTENT YEXTENT"; nothing if none comes within the timeout.
  std::optional<std::string> nextRequest(int timeoutMs) { return child_->readLine(timeoutMs); }
  // "outputs": takes every output away and adds one of this size at 0,0;
  // returns once it has told the clients.
  bool replaceOutputs(int width, int height) {
    return child_->write("replace " + std::to_string(width) + " " + std::to_string(height) + "\n") &&
           child_->readLine(10000) == "replaced";
  }

 private:
  std::string dir_;
  std::unique_ptr<process_testing::Child> child_;
};

}  // namespace wayland_testing
