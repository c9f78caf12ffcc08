// KWin for the Wayland test harness (testing/wayland/launch.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/wayland/launch.h"

namespace kwin_testing {

// The size of each of KWin's outputs, in logical pixels. KWin puts them side
// by side, from the origin.
inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 1024;

// KWin on its virtual backend, headless, with a session bus of its own in
// its directory, where its clients find it ($XDG_RUNTIME_DIR/bus). It
// offers its fake input only to the executables at these paths: each gets a
// desktop entry in KWin's home before it starts. Every output has the same
// size and scale. KWin 6.1 and later offer their emulated input on that
// bus to any client.
wayland_testing::Launch kwin(const std::vector<std::string>& trusted, int outputs = 1, int width = kWidth,
                             int height = kHeight, double scale = 1);
// The same with one output and no emulated input, as KWin before 6.1.
wayland_testing::Launch kwinWithoutEis(const std::vector<std::string>& trusted);
// The same with KDE's RemoteDesktop portal on its bus: pipewire, KWin,
// xdg-desktop-portal-kde and xdg-desktop-portal, the permission store that
// the portal starts, and a filtering proxy of the bus that shows only the
// portal (sandboxEnvironment). `approver` (the product) is copied beside
// KWin with a desktop entry of its own, to answer the portal's dialog
// through KWin's fake input (testing/kwin/portal.h).
wayland_testing::Launch kwinWithPortal(const std::string& approver);

// The address of that KWin's session bus.
std::string busAddress(const wayland_testing::Compositor& kwin);
// WAYLAND_DISPLAY, XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS, for a
// client of that KWin and its bus, whatever bus the test itself has.
std::vector<std::string> clientEnvironment(const wayland_testing::Compositor& kwin);
// The same for a host in a sandbox on kwinWithPortal: the bus through its
// filtering proxy, which shows only the portal, and a state directory of
// its own ($XDG_STATE_HOME), where the product keeps its restore token.
std::vector<std::string> sandboxEnvironment(const wayland_testing::Compositor& kwin);

// KWin works the modifiers out from the keys it is sent, whichever way they
// come: a with Shift, then a alone, codes with no key (52, 65535) that post
// nothing, and Caps Lock toggling, as on X. The K lines, and the key and
// modifier lines the observer prints for them.
struct Keys {
  std::string stream;
  std::vector<std::string> seen;
};
Keys modifierKeys();

// KWin's version, from kwin_wayland --version ("kwin 6.3.6").
wayland_testing::Version version();
// KWin 5 rounds the fake input's positions to whole logical pixels; KWin 6
// keeps the 1/256 pixel.
bool roundsPositions();
// The scale to start the outputs with for `wanted`: KWin 5 takes the one
// given at start-up; KWin 6 takes each output's from its output
// configuration, which starts new ones at 1, and sizes a virtual output as
// width times scale in logical pixels. So on KWin 6 the outputs start at
// scale 1 with the same logical size.
double startScale(double wanted);

// The process id of KWin itself, started by that launch; -1 if unknown.
pid_t pid(const wayland_testing::Compositor& kwin);

}  // namespace kwin_testing
