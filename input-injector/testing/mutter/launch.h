// A private headless mutter for tests (or a shell on mutter's library): its
// own session bus (a dbus-daemon that allows everything and starts
// nothing), its own pipewire for the screen casts, virtual monitors side by
// side; all in one runtime directory, stopped by process id.
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "testing/wayland/launch.h"

namespace mutter_testing {

// What runs on the rig's bus and pipewire: mutter itself, or a shell made
// on mutter's library (testing/gnome_shell/).
struct Desktop {
  // For test names and failures: "mutter", "GnomeShell".
  std::string name;
  // The program, which takes mutter's options, and its own before them.
  std::string program;
  std::vector<std::string> arguments;
  // Shell lines run after the bus and pipewire have started and before the
  // program, in the rig's directory ($HOME); they may export variables.
  std::string before;
  // Added to the environment.
  std::vector<std::string> env;
  // Shell lines run once its remote desktop is on the bus, with the bus in
  // DBUS_SESSION_BUS_ADDRESS; they end with status 0 when it is ready.
  std::string settle;
  // Written into the rig's directory: name, text ("{dir}" stands for it).
  std::vector<std::pair<std::string, std::string>> files;
  // The session bus refuses every ConnectToEIS call, as a mutter before 45
  // lacks it: clients post through the Notify calls.
  bool refusesEis = false;
};

// mutter itself; and mutter behind a bus that refuses its emulated input.
Desktop mutterItself();
Desktop mutterWithoutEis();
// mutter itself, and where mutter has emulated input (45 and later) mutter
// with it refused: both ways of the backend on mutter alone.
std::vector<Desktop> mutterAlone();

// A private bus of this type ("session", "system") on {dir}/socket, which
// lets everyone do anything and has no service directories, so it starts
// nothing. Without eavesdrop allowed, clients hang in Hello. With
// `refusingEis`, every ConnectToEIS call is refused. With `serviceDir`, it
// starts the services that directory names, and only those.
std::string busConfig(const std::string& type, const std::string& socket, bool refusingEis = false,
                      const std::string& serviceDir = "");

// Whether the name has an owner on the bus at this address.
bool hasOwner(const std::string& address, const char* name);

// A client connection to the bus at this address, each call waiting at
// most `callTimeoutUsec`; null where it cannot be opened. The caller
// closes it.
sd_bus* openBus(const std::string& address, uint64_t callTimeoutUsec);

// Its name, in gtest's messages.
void PrintTo(const Desktop& desktop, std::ostream* out);
// The version of mutter's library the desktop runs on, from its own
// --version ("mutter 48.7", "GNOME Shell 48.7": GNOME numbers both alike).
wayland_testing::Version versionOf(const Desktop& desktop);

// The way a product built with or without libei posts on the desktop, as
// its check names it: "mutter (libei)" on mutter 45 and later unless the
// bus refuses it, "mutter (D-Bus)" otherwise.
std::string pathOn(const Desktop& desktop, bool builtWithLibei);

// A virtual monitor's mode, in pixels. mutter puts them side by side in
// the order given, from the origin.
struct Monitor {
  int width = 1280;
  int height = 720;
};

class Mutter {
 public:
  // Starts it and waits until its socket is there and its remote desktop
  // has an owner on the bus; throws if not.
  explicit Mutter(const std::vector<Monitor>& monitors = {Monitor{}}, const Desktop& desktop = mutterItself());
  Mutter(const Mutter&) = delete;
  Mutter& operator=(const Mutter&) = delete;

  const wayland_testing::Compositor& compositor() const { return compositor_; }
  // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
  std::string busAddress() const;
  // WAYLAND_DISPLAY, XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS.
  std::vector<std::string> clientEnvironment() const;

  // Sets each monitor's scale, in the order of the monitors, placing them
  // side by side again: true when mutter took it. A scale of 0 turns that
  // monitor off, as unplugging it would.
  bool setScales(const std::vector<double>& scales);

  // Ends mutter at once, as a crash would, and waits until the bus has let
  // its names go; the bus lives on.
  void killMutter();
  // Ends the bus at once; mutter lives on.
  void killBus();
  // Stops mutter (SIGSTOP), as a frozen compositor: its Wayland socket and
  // the bus still take connections, and mutter answers neither. The bus
  // lives on.
  void pauseMutter();
  void resumeMutter();
  // Stops the bus (SIGSTOP), as a bus too busy to run: its clients stay
  // connected, and nothing passes. mutter lives on.
  void pauseBus();
  void resumeBus();

 private:
  pid_t pidIn(const std::string& file) const;

  wayland_testing::Compositor compositor_;
};

}  // namespace mutter_testing
