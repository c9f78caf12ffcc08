#include "testing/portal/launch.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testing/gnome_shell/launch.h"

namespace portal_testing {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kLibexec = "/usr/libexec";

// Once the shell's Wayland socket and service channel are there, in the
// background: the permission store, GNOME's backend on the shell (its
// dialogs are GTK windows there, in a Wayland session as
// XDG_SESSION_TYPE says), then the front end, which finds the backend by
// XDG_CURRENT_DESKTOP. Their ids go to *.pid beside the rig's, and they end
// with the rig's process group.
constexpr const char* kPortals = R"sh(
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:"$1" 2>/dev/null | grep -q true
}
(
  # GNOME's backend opens its Wayland connection through the shell's
  # service channel: without it, it offers settings alone.
  n=0; until [ -S wayland-mutter ] && owned org.gnome.Mutter.ServiceChannel; do
    n=$((n+1)); [ $n -lt 6000 ] || exit 1; sleep 0.01
  done
  /usr/libexec/xdg-permission-store --replace >permission-store.log 2>&1 &
  echo $! > permission-store.pid
  n=0; until owned org.freedesktop.impl.portal.PermissionStore; do n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01; done
  WAYLAND_DISPLAY=wayland-mutter XDG_SESSION_TYPE=wayland GTK_A11Y=none XDG_CURRENT_DESKTOP=GNOME \
    /usr/libexec/xdg-desktop-portal-gnome --replace >portal-gnome.log 2>&1 &
  echo $! > portal-gnome.pid
  n=0; until owned org.freedesktop.impl.portal.desktop.gnome; do n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01; done
  XDG_CURRENT_DESKTOP=GNOME /usr/libexec/xdg-desktop-portal --replace >portal.log 2>&1 &
  echo $! > portal.pid
) &
)sh";

// After the shell's own settle: the portal's RemoteDesktop answers.
constexpr const char* kPortalReady = R"sh(
n=0
until dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.portal.RemoteDesktop string:version 2>/dev/null |
    grep -q uint32; do
  n=$((n+1)); [ $n -lt 3000 ] || { echo "the portal never offered RemoteDesktop" >&2; exit 1; }; sleep 0.01
done
)sh";

// The first "MAJOR.MINOR" of a command's output.
wayland_testing::Version version(const std::string& command) { return wayland_testing::versionOf(command); }

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The product's lines for a key with the modifier held.
std::string chord(int modifier, int key) {
  auto line = [](int code, int down) { return "K " + std::to_string(code) + " " + std::to_string(down) + "\n"; };
  return line(modifier, 1) + line(key, 1) + line(key, 0) + line(modifier, 0);
}

// The product's lines for a key pressed and released.
std::string tap(int key) { return "K " + std::to_string(key) + " 1\nK " + std::to_string(key) + " 0\n"; }

// Left Option, I, S, Escape, Tab and Space, as the product's K lines
// number them.
constexpr int kAlt = 58;
constexpr int kI = 34;
constexpr int kS = 1;
constexpr int kEscape = 53;
constexpr int kTab = 48;
constexpr int kSpace = 49;

}  // namespace

bool installed() {
  if (!gnome_shell_testing::installed()) return false;
  if (std::system("command -v xdg-dbus-proxy >/dev/null 2>&1") != 0) return false;
  std::string libexec = kLibexec;
  for (const char* program : {"xdg-desktop-portal", "xdg-desktop-portal-gnome", "xdg-permission-store"})
    if (!fs::exists(libexec + "/" + program)) return false;
  return version(libexec + "/xdg-desktop-portal --version") >= wayland_testing::Version{1, 17} &&
         mutter_testing::versionOf(gnome_shell_testing::gnomeShell()) >= wayland_testing::Version{45, 0};
}

mutter_testing::Desktop gnomeShellWithPortal() {
  mutter_testing::Desktop desktop = gnome_shell_testing::gnomeShell();
  desktop.name = "GnomeShellPortal";
  desktop.before += kPortals;
  desktop.settle += kPortalReady;
  return desktop;
}

std::vector<std::string> bubblewrap(const std::string& flatpakInfo, const std::vector<std::string>& binds) {
  std::vector<std::string> args = {"--tmpfs", "/", "--ro-bind", "/usr", "/usr", "--ro-bind", "/etc", "/etc",
                                   "--proc", "/proc", "--dev", "/dev"};
  // A merged /usr's links, or the directories themselves.
  for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
    std::error_code error;
    if (fs::is_symlink(top, error))
      args.insert(args.end(), {"--symlink", fs::read_symlink(top, error).string(), top});
    else if (fs::is_directory(top, error))
      args.insert(args.end(), {"--ro-bind", top, top});
  }
  for (const std::string& bind : binds) args.insert(args.end(), {"--bind", bind, bind});
  for (const std::string& file : process_testing::sanitizerFiles())
    args.insert(args.end(), {"--ro-bind", file, file});
  args.insert(args.end(), {"--ro-bind", flatpakInfo, "/.flatpak-info", "--die-with-parent", "--"});
  return args;
}

void writeFlatpakInfo(const std::string& path, const std::string& appId) {
  std::ofstream(path) << "[Application]\nname=" << appId << "\n\n[Instance]\ninstance-id=1\n";
}

Proxy::Proxy(const mutter_testing::Mutter& desktop, const std::string& name, bool sandboxed, const std::string& appId)
    : socket_(desktop.compositor().directory() + "/" + name), child_([&] {
        std::vector<std::string> proxy = {desktop.busAddress(), socket_, "--filter",
                                          "--talk=org.freedesktop.portal.*",
                                          "--call=org.freedesktop.portal.*=*",
                                          "--broadcast=org.freedesktop.portal.*=@/org/freedesktop/portal/*"};
        if (!sandboxed) return process_testing::Child("xdg-dbus-proxy", {}, proxy);
        std::string info = desktop.compositor().directory() + "/" + name + ".flatpak-info";
        writeFlatpakInfo(info, appId);
        std::vector<std::string> args = bubblewrap(info, {desktop.compositor().directory()});
        args.push_back("xdg-dbus-proxy");
        args.insert(args.end(), proxy.begin(), proxy.end());
        return process_testing::Child("bwrap", {}, args);
      }()) {
  if (sandboxed) {
    // What bubblewrap's --info-fd gives Flatpak, where the portal looks for
    // it (in its runtime directory, by the instance's id): the sandbox's
    // process, which the portal opens.
    fs::path instance = fs::path(desktop.compositor().directory()) / ".flatpak/1";
    fs::create_directories(instance);
    std::ofstream(instance / "bwrapinfo.json") << "{\"child-pid\": " << child_.pid() << "}\n";
  }
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!fs::exists(socket_)) {
    if (Clock::now() > deadline) throw std::runtime_error("xdg-dbus-proxy made no socket at " + socket_);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Proxy::~Proxy() { child_.finish(2000); }

Person::Person(const mutter_testing::Mutter& desktop) : product_(PRODUCT_PATH, desktop.clientEnvironment()) {
  // mutter makes the session's keyboard at its first key, which nobody
  // sees: a Shift of no consequence.
  product_.write("M 640 360\nK 56 1\nK 56 0\n");
}

Person::~Person() { product_.finish(10'000); }

bool Person::answer(wayland_testing::Observer& observer, Answer answer, std::vector<std::string>& seen,
                    int timeoutMs, int monitors) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool shown = false;
  while (!shown && Clock::now() < deadline) {
    auto line = observer.next(100);
    if (!line) continue;
    seen.push_back(*line);
    shown = *line == "keyboard_leave" || *line == "leave";
  }
  if (!shown) return false;
  // The dialog maps its widgets a moment after it takes the focus.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (answer == Answer::allow) {
    // Share is insensitive until the switch is on.
    bool written = product_.write(chord(kAlt, kI));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // From the switch, the monitors' buttons come next, in their order:
    // each ticked in turn.
    for (int i = 0; i < monitors && written; ++i) {
      written = product_.write(tap(kTab)) && product_.write(tap(kSpace));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return written && product_.write(chord(kAlt, kS));
  }
  return product_.write(tap(kEscape));
}

namespace {

// The permission store's entry, its data unwrapped to GNOME's own restore
// data ("GNOME", 1, (created, last used, device types, clipboard,
// streams)), written back with the device types 0 ("input") or no streams
// ("monitors") and wrapped as deep.
constexpr const char* kWithhold = R"py(
import os, sys
from gi.repository import Gio, GLib
bus = Gio.DBusConnection.new_for_address_sync(
    os.environ["DBUS_SESSION_BUS_ADDRESS"],
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
name = path = "org.freedesktop.impl.portal.PermissionStore"
path = "/" + name.replace(".", "/")
token = sys.argv[1]
reply = bus.call_sync(name, path, name, "Lookup", GLib.Variant("(ss)", ("remote-desktop", token)),
                      None, 0, 5000, None)
permissions = reply.get_child_value(0)
data = reply.get_child_value(1)
depth = 0
while data.get_type_string() == "v":
    data = data.get_variant()
    depth += 1
provider, version, kept = data.unpack()
created, used, devices, clipboard, streams = kept
if sys.argv[2] == "input":
    devices = 0
else:
    streams = []
withheld = GLib.Variant("(suv)", (provider, version, GLib.Variant("(xxuba(uuv))", (created, used, devices, clipboard, streams))))
for _ in range(depth - 1):
    withheld = GLib.Variant("v", withheld)
bus.call_sync(name, path, name, "Set",
              GLib.Variant("(sbsa{sas}v)", ("remote-desktop", True, token, permissions.unpack(), withheld)),
              None, 0, 5000, None)
)py";

}  // namespace

namespace {

std::string withhold(const mutter_testing::Mutter& desktop, const std::string& token, const std::string& what) {
  auto run = process_testing::run("python3", "", {"DBUS_SESSION_BUS_ADDRESS=" + desktop.busAddress()},
                                  {"-c", kWithhold, token, what});
  return run.status == 0 ? "" : "python3 ended with " + std::to_string(run.status) + ": " + run.err;
}

}  // namespace

std::string withholdInput(const mutter_testing::Mutter& desktop, const std::string& token) {
  return withhold(desktop, token, "input");
}

std::string withholdMonitors(const mutter_testing::Mutter& desktop, const std::string& token) {
  return withhold(desktop, token, "monitors");
}

std::string portalLog(const mutter_testing::Mutter& desktop) {
  fs::path dir = desktop.compositor().directory();
  return "\nxdg-desktop-portal: " + read(dir / "portal.log") + "\nxdg-desktop-portal-gnome: " +
         read(dir / "portal-gnome.log");
}

}  // namespace portal_testing
