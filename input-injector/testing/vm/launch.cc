#include "testing/vm/launch.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vm_testing {

namespace {

// Whether the node is there and this process may read and write it.
bool usable(const char* node) { return access(node, R_OK | W_OK) == 0; }

// The seat a compositor takes when nothing manages seats: seatd inside it,
// on no virtual terminal.
const std::vector<std::string> kBuiltinSeat = {"LIBSEAT_BACKEND=builtin", "SEATD_VTBOUND=0"};

}  // namespace

std::string readyDisplay() {
  std::filesystem::create_directories("/run/udev/rules.d");
  std::ofstream("/run/udev/rules.d/99-test-input.rules")
      << "SUBSYSTEM==\"input\", KERNEL==\"event*\", MODE=\"0666\"\n"
      << "SUBSYSTEM==\"drm\", MODE=\"0666\"\n";
  // Nodes get the rule's mode only when udevd sees them made, so the
  // modules load after it starts. udevadm settle returns at once inside
  // the guest's chroot: the test waits for the nodes' mode itself.
  if (std::system("/lib/systemd/systemd-udevd --daemon >/dev/null 2>&1 && modprobe -a evdev uinput virtio_gpu") != 0)
    return "udevd or the modules (evdev, uinput, virtio_gpu) did not start";
  const char* card = "/dev/dri/card0";
  const char* render = "/dev/dri/renderD128";
  for (int i = 0; i < 100 && !(usable(card) && usable(render)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!std::filesystem::exists(card))
    return std::string("no DRM device ") + card + ": the guest needs QEMU's virtio-gpu (-device virtio-gpu-pci)";
  if (!std::filesystem::exists(render))
    return std::string("no render node ") + render + " beside " + card + ": the compositors render through it";
  if (!usable(card) || !usable(render)) return "udevd did not open the DRM nodes to the compositors' user";
  return "";
}

wayland_testing::Launch weston() {
  wayland_testing::Launch launch;
  launch.argv = {"weston", "--backend=drm-backend.so", "--shell=kiosk-shell.so", "--idle-time=0"};
  if (wayland_testing::versionOf("weston --version") >= wayland_testing::Version{11, 0}) {
    launch.argv.push_back("--renderer=pixman");
    launch.env = kBuiltinSeat;
  } else {
    launch.argv.insert(launch.argv.end(), {"--use-pixman", "--tty=2"});
    launch.ownUser = true;
  }
  return launch;
}

wayland_testing::Launch mir() { return {{"miral-kiosk"}, {}, {}}; }

wayland_testing::Launch wayfire() {
  wayland_testing::Launch launch;
  launch.argv = {"wayfire", "-c", "{dir}/wayfire.ini"};
  launch.files = {{"wayfire.ini", "[core]\nplugins =\nxwayland = false\n"}};
  launch.env = kBuiltinSeat;
  return launch;
}

}  // namespace vm_testing
