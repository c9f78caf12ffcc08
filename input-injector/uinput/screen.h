// Where the device's absolute axes point: the logical layout of the
// reachable Wayland compositor (the box the Wayland backends use), or with
// none the first connected display the kernel reports (DRM), or 1920x1080.
#pragma once

#include <string>

#include "wayland/connection.h"
#include "wayland/output_layout.h"
#include "geometry/box.h"

namespace uinput {

struct Screen {
  geometry::Box box;
  // Where the box came from, for the check ("wayland compositor
  // /run/user/1000/wayland-0", "DRM card0-HDMI-A-1", "the default").
  std::string source;
  // The compositor's socket, where the screen is its.
  std::string socket;
  // The outputs in the box's coordinates, for the check's report.
  std::vector<geometry::Output> outputs;
};

// The screen of the compositor on this connection, which is left as it was
// found, read by `bound`. A compositor without outputs gives the kernel's
// screen.
Screen compositorScreen(wayland::Connection& connection, const backend::Deadline& bound);

// The size of the first connected DRM display (in the order of its
// /sys/class/drm name), at 0,0; or 1920x1080 when there is none.
Screen kernelScreen(const std::string& drm = "/sys/class/drm");

}  // namespace uinput
