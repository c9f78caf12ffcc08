// A Wayland socket of the test's own that takes connections and never
// answers them, for the fault no real compositor shows on purpose: a stray
// listener where WAYLAND_DISPLAY points.
#pragma once

#include <string>
#include <vector>

namespace wayland_testing {

class SilentCompositor {
 public:
  // Listens on "wayland-0" in a fresh runtime directory; throws if it
  // cannot.
  SilentCompositor();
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
};

}  // namespace wayland_testing
