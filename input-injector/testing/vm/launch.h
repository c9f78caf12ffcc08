// Compositors that drive a display of their own, for tests in the guest
// (vm-run): each takes the guest's DRM device (QEMU's virtio-gpu) and reads
// its input devices with libinput, as on a desktop machine.
#pragma once

#include <string>

#include "testing/wayland/launch.h"

namespace vm_testing {

// Readies the guest for them: udevd running, with a rule of the test's
// that lets a compositor running as nobody open the input and DRM nodes,
// and the evdev, uinput and virtio-gpu modules loaded. Returns why it could
// not ("" when it could): no DRM card or no render node means the guest
// has no virtio-gpu device, and no compositor could start.
std::string readyDisplay();

// weston on its DRM backend with the pixman renderer and the kiosk shell,
// which makes every window fullscreen. Weston 14 takes the seat through
// libseat's built-in seatd, as nobody; Weston 10 knows no libseat, and as
// root starts on a virtual terminal of its own.
wayland_testing::Launch weston();
// Mir's example kiosk as it starts by default: no extension beyond its
// defaults, so neither virtual input manager.
wayland_testing::Launch mir();
// wayfire with no plugins and no Xwayland, on its DRM and libinput
// backends.
wayland_testing::Launch wayfire();

}  // namespace vm_testing
