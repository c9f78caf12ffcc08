// GNOME Shell itself, headless, on the mutter rig's private session bus and
// pipewire (testing/mutter/), with a private system bus of its own on which
// python3-dbusmock's logind template stands in for login1: without login1
// the shell's UI stops at start-up.
#pragma once

#include <vector>

#include "testing/mutter/launch.h"

namespace gnome_shell_testing {

// Whether gnome-shell is installed on this machine.
bool installed();

// The desktop for mutter_testing::Mutter.
mutter_testing::Desktop gnomeShell();

// mutter itself, GNOME Shell where it is installed, and, where mutter has
// emulated input (45 and later), mutter with it refused: the desktops the
// mutter backend's tests run on. Where one is missing, its tests are not
// registered at all.
std::vector<mutter_testing::Desktop> mutterDesktops();

}  // namespace gnome_shell_testing
