#include "testing/mutter/launch.h"

#include <signal.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "testing/process.h"

namespace mutter_testing {

std::string busConfig(const std::string& type, const std::string& socket, bool refusingEis,
                      const std::string& serviceDir) {
  // The last rule that matches a message decides.
  std::string refusal = refusingEis ? R"(
    <deny send_interface="org.gnome.Mutter.RemoteDesktop.Session" send_member="ConnectToEIS"/>)"
                                    : "";
  return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>)" + type + R"(</type>
  <listen>unix:path={dir}/)" + socket + R"(</listen>
  <auth>EXTERNAL</auth>)" + (serviceDir.empty() ? "" : "\n  <servicedir>" + serviceDir + "</servicedir>") + R"(
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>)" + refusal + R"(
  </policy>
</busconfig>
)";
}

namespace {

using Clock = std::chrono::steady_clock;

// Whether the desktop's mutter has emulated input (ConnectToEIS): 45 and
// later.
bool offersEis(const Desktop& desktop) { return versionOf(desktop) >= wayland_testing::Version{45, 0}; }

// The bus first, then pipewire on it, then the desktop's own lines, then
// the desktop in place of the shell; each waits for the socket of the one
// before. Their ids go to *.pid.
constexpr const char* kScript = R"sh(set -e
cd "$HOME"
echo $$ > mutter.pid
dbus-daemon --config-file="$HOME/bus.conf" --nofork --print-address=1 > bus.address &
echo $! > bus.pid
export DBUS_SESSION_BUS_ADDRESS="unix:path=$HOME/bus"
n=0; while [ ! -S bus ]; do n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01; done
pipewire &
echo $! > pipewire.pid
n=0; while [ ! -S pipewire-0 ]; do n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01; done
eval "$BEFORE"
exec "$@" --headless --wayland --no-x11 --wayland-display wayland-mutter $MONITORS
)sh";

wayland_testing::Launch launch(const std::vector<Monitor>& monitors, const Desktop& desktop) {
  wayland_testing::Launch l;
  l.argv = {"sh", "-c", kScript, desktop.program, desktop.program};
  l.argv.insert(l.argv.end(), desktop.arguments.begin(), desktop.arguments.end());
  l.needs = {"dbus-daemon", "pipewire", desktop.program};
  std::string sizes;
  for (const Monitor& m : monitors)
    sizes += " --virtual-monitor " + std::to_string(m.width) + "x" + std::to_string(m.height);
  l.files = {{"bus.conf", busConfig("session", "bus", desktop.refusesEis)}};
  l.files.insert(l.files.end(), desktop.files.begin(), desktop.files.end());
  l.env = {"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1", "MONITORS=" + sizes, "BEFORE=" + desktop.before};
  l.env.insert(l.env.end(), desktop.env.begin(), desktop.env.end());
  // As on a desktop, mutter runs as its user; the test's, even as root.
  l.ownUser = true;
  return l;
}

// A connection to the rig's bus, closed at the end of its scope.
struct Bus {
  sd_bus* bus = nullptr;
  explicit Bus(const std::string& address) : bus(openBus(address, 5'000'000)) {}
  ~Bus() { sd_bus_flush_close_unref(bus); }
};

}  // namespace

sd_bus* openBus(const std::string& address, uint64_t callTimeoutUsec) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  sd_bus_set_address(bus, address.c_str());
  sd_bus_set_bus_client(bus, 1);
  sd_bus_set_method_call_timeout(bus, callTimeoutUsec);
  if (sd_bus_start(bus) < 0) bus = sd_bus_unref(bus);
  return bus;
}

bool hasOwner(const std::string& address, const char* name) {
  Bus b(address);
  if (!b.bus) return false;
  sd_bus_error error{};
  sd_bus_message* reply = nullptr;
  int r = sd_bus_call_method(b.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", &error, &reply, "s", name);
  int owned = 0;
  if (r >= 0) sd_bus_message_read(reply, "b", &owned);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return owned;
}

Desktop mutterItself() {
  Desktop desktop;
  desktop.name = "mutter";
  desktop.program = "mutter";
  return desktop;
}

Desktop mutterWithoutEis() {
  Desktop desktop = mutterItself();
  desktop.name = "mutterWithoutEis";
  desktop.refusesEis = true;
  return desktop;
}

std::vector<Desktop> mutterAlone() {
  std::vector<Desktop> desktops = {mutterItself()};
  if (offersEis(desktops.front())) desktops.push_back(mutterWithoutEis());
  return desktops;
}

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

wayland_testing::Version versionOf(const Desktop& desktop) {
  return wayland_testing::versionOf(desktop.program + " --version");
}

std::string pathOn(const Desktop& desktop, bool builtWithLibei) {
  bool eis = builtWithLibei && !desktop.refusesEis && offersEis(desktop);
  return eis ? "mutter (libei)" : "mutter (D-Bus)";
}

Mutter::Mutter(const std::vector<Monitor>& monitors, const Desktop& desktop)
    : compositor_(launch(monitors, desktop)) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!hasOwner(busAddress(), "org.gnome.Mutter.RemoteDesktop")) {
    if (Clock::now() > deadline)
      throw std::runtime_error(desktop.name + "'s remote desktop never appeared: " + compositor_.log());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (desktop.settle.empty()) return;
  auto settled = process_testing::run("/bin/sh", "", {"DBUS_SESSION_BUS_ADDRESS=" + busAddress()},
                                      {"-c", desktop.settle});
  if (settled.status != 0)
    throw std::runtime_error(desktop.name + " did not settle: " + settled.err + compositor_.log());
}

std::string Mutter::busAddress() const { return "unix:path=" + compositor_.directory() + "/bus"; }

std::vector<std::string> Mutter::clientEnvironment() const {
  std::vector<std::string> env = compositor_.clientEnvironment();
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress());
  return env;
}

pid_t Mutter::pidIn(const std::string& file) const {
  pid_t id = -1;
  std::ifstream(compositor_.directory() + "/" + file) >> id;
  return id;
}

void Mutter::killMutter() {
  if (pid_t id = pidIn("mutter.pid"); id > 0) ::kill(id, SIGKILL);
  // The bus lets the name go when it sees the connection close, a moment
  // later.
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (hasOwner(busAddress(), "org.gnome.Mutter.RemoteDesktop") && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Mutter::pauseMutter() {
  if (pid_t id = pidIn("mutter.pid"); id > 0) ::kill(id, SIGSTOP);
}

void Mutter::resumeMutter() {
  if (pid_t id = pidIn("mutter.pid"); id > 0) ::kill(id, SIGCONT);
}

void Mutter::pauseBus() {
  if (pid_t id = pidIn("bus.pid"); id > 0) ::kill(id, SIGSTOP);
}

void Mutter::resumeBus() {
  if (pid_t id = pidIn("bus.pid"); id > 0) ::kill(id, SIGCONT);
}

void Mutter::killBus() {
  if (pid_t id = pidIn("bus.pid"); id > 0) ::kill(id, SIGKILL);
}

bool Mutter::setScales(const std::vector<double>& scales) {
  Bus b(busAddress());
  if (!b.bus) return false;
  constexpr const char* kName = "org.gnome.Mutter.DisplayConfig";
  constexpr const char* kPath = "/org/gnome/Mutter/DisplayConfig";
  sd_bus_error error{};
  sd_bus_message* state = nullptr;
  if (sd_bus_call_method(b.bus, kName, kPath, kName, "GetCurrentState", &error, &state, "") < 0) {
    sd_bus_error_free(&error);
    return false;
  }
  // The serial, then each monitor's connector and current mode.
  uint32_t serial = 0;
  struct Found {
    std::string connector, mode;
    int width = 0;
  };
  std::vector<Found> found;
  bool ok = sd_bus_message_read(state, "u", &serial) > 0 &&
            sd_bus_message_enter_container(state, 'a', "((ssss)a(siiddada{sv})a{sv})") > 0;
  while (ok && sd_bus_message_enter_container(state, 'r', "(ssss)a(siiddada{sv})a{sv}") > 0) {
    Found f;
    const char *connector, *vendor, *product, *serialText;
    ok = sd_bus_message_read(state, "(ssss)", &connector, &vendor, &product, &serialText) > 0 &&
         sd_bus_message_enter_container(state, 'a', "(siiddada{sv})") > 0;
    f.connector = connector;
    while (ok && sd_bus_message_enter_container(state, 'r', "siiddada{sv}") > 0) {
      const char* id;
      int32_t width, height;
      double rate, preferred;
      sd_bus_message_read(state, "siidd", &id, &width, &height, &rate, &preferred);
      sd_bus_message_skip(state, "ad");
      int current = 0;
      sd_bus_message_enter_container(state, 'a', "{sv}");
      while (sd_bus_message_enter_container(state, 'e', "sv") > 0) {
        const char* key;
        sd_bus_message_read(state, "s", &key);
        if (std::string(key) == "is-current")
          sd_bus_message_read(state, "v", "b", &current);
        else
          sd_bus_message_skip(state, "v");
        sd_bus_message_exit_container(state);
      }
      sd_bus_message_exit_container(state);
      sd_bus_message_exit_container(state);
      if (current) {
        f.mode = id;
        f.width = width;
      }
    }
    sd_bus_message_exit_container(state);
    sd_bus_message_skip(state, "a{sv}");
    sd_bus_message_exit_container(state);
    found.push_back(f);
  }
  sd_bus_message_unref(state);
  if (!ok || found.size() != scales.size()) return false;

  sd_bus_message* apply = nullptr;
  sd_bus_message_new_method_call(b.bus, &apply, kName, kPath, kName, "ApplyMonitorsConfig");
  sd_bus_message_append(apply, "uu", serial, 1u);  // temporarily
  sd_bus_message_open_container(apply, 'a', "(iiduba(ssa{sv}))");
  int x = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (scales[i] == 0) continue;
    sd_bus_message_open_container(apply, 'r', "iiduba(ssa{sv})");
    sd_bus_message_append(apply, "iidub", x, 0, scales[i], 0u, static_cast<int>(i == 0));
    sd_bus_message_append(apply, "a(ssa{sv})", 1, found[i].connector.c_str(), found[i].mode.c_str(), 0);
    sd_bus_message_close_container(apply);
    // Side by side in the layout mutter keeps by default: device pixels.
    x += found[i].width;
  }
  sd_bus_message_close_container(apply);
  sd_bus_message_append(apply, "a{sv}", 0);
  int r = sd_bus_call(b.bus, apply, 5'000'000, &error, nullptr);
  sd_bus_message_unref(apply);
  sd_bus_error_free(&error);
  return r >= 0;
}

}  // namespace mutter_testing
