#include "testing/kwin/launch.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "testing/mutter/launch.h"

namespace kwin_testing {

namespace {

// Plasma 6's edge barrier holds the pointer back at the edge between two
// outputs, and would hold a move from one to the other there: off, as
// KWin 5 has none.
constexpr const char* kConfig = "[EdgeBarrier]\nEdgeBarrier=0\nCornerBarrier=false\n";

// KF6 finds applications, and so the entries that KWin 6 trusts, only
// through an applications menu (its service cache is built from one): one
// that holds every application, as a desktop's does, where the machine may
// have none.
constexpr const char* kMenu = R"(<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN"
 "http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd">
<Menu>
  <Name>Applications</Name>
  <DefaultAppDirs/>
  <DefaultDirectoryDirs/>
  <DefaultMergeDirs/>
  <Include><All/></Include>
</Menu>
)";

// Moves the configuration, the menu and the entries to where KWin looks
// for them, copies KWin (the packaged binary carries a file capability that a sandbox may not let it raise; a
// plain copy of the same name runs anywhere), and starts it on a private
// session bus of its own at $HOME/bus, where its clients find it as they
// would a desktop's ($XDG_RUNTIME_DIR/bus). With PORTAL set, pipewire
// comes first (KWin's screen cast, without which KDE's portal refuses
// every session), and the portal's back end and front end after KWin, on
// the same bus, with a filtering proxy of that bus at $HOME/filtered-bus
// that shows only the portal, as a Flatpak's sandbox does; with APPROVER set, that program is copied beside KWin, for
// its desktop entry. Every process is in the launch's group, and ends with
// it; KWin's own id goes to kwin.pid.
constexpr const char* kScript = R"sh(set -e
cd "$HOME"
mkdir -p "$HOME/.config/menus" "$HOME/.local/share/applications"
mv "$HOME/kwinrc" "$HOME/.config/kwinrc"
mv "$HOME/applications.menu" "$HOME/.config/menus/applications.menu"
for entry in "$HOME"/*.desktop; do
  if [ -e "$entry" ]; then mv "$entry" "$HOME/.local/share/applications/"; fi
done
if [ -n "$APPROVER" ]; then cp "$APPROVER" "$HOME/approver"; fi
cp "$(command -v kwin_wayland)" "$HOME/kwin_wayland"
dbus-daemon --config-file="$HOME/bus.conf" --nofork &
export DBUS_SESSION_BUS_ADDRESS="unix:path=$HOME/bus"
n=0; while [ ! -S bus ]; do n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01; done
if [ -n "$PORTAL" ]; then
  pipewire 2>pipewire.log &
  n=0; while [ ! -S pipewire-0 ]; do n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01; done
fi
"$HOME/kwin_wayland" --virtual --socket wayland-kwin "$@" --no-lockscreen --no-global-shortcuts --no-kactivities &
kwin=$!
echo $kwin > kwin.pid
if [ -n "$PORTAL" ]; then
  n=0; while [ ! -S wayland-kwin ]; do n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01; done
  # As in a Plasma session: KDE's back end offers its remote desktop and
  # screen cast only there, and the front end picks KDE's back end by it.
  export XDG_CURRENT_DESKTOP=KDE WAYLAND_DISPLAY=wayland-kwin
  QT_QPA_PLATFORM=wayland "$PORTAL_KDE" 2>portal-kde.log &
  # The front end makes its remote desktop only where the back end has its
  # own, which KDE's adds once KWin's screen cast answered it.
  n=0
  until dbus-send --session --print-reply --dest=org.freedesktop.impl.portal.desktop.kde \
      /org/freedesktop/portal/desktop org.freedesktop.DBus.Introspectable.Introspect 2>/dev/null |
      grep -q org.freedesktop.impl.portal.RemoteDesktop; do
    n=$((n+1)); [ $n -lt 600 ] || exit 1; sleep 0.05
  done
  "$PORTAL" -r 2>portal.log &
  # The bus as a Flatpak's sandbox sees it: the portal alone.
  xdg-dbus-proxy "$DBUS_SESSION_BUS_ADDRESS" "$HOME/filtered-bus" --filter \
    --talk=org.freedesktop.portal.Desktop 2>proxy.log &
fi
wait $kwin
)sh";

// KDE's portal back end, as Debian installs it.
constexpr const char* kPortalKde = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde";
constexpr const char* kPortal = "/usr/libexec/xdg-desktop-portal";
// The permission store, which the portal starts through the bus to keep
// its grants and tokens.
constexpr const char* kPermissionStore =
    "[D-BUS Service]\nName=org.freedesktop.impl.portal.PermissionStore\nExec=/usr/libexec/xdg-permission-store\n";

wayland_testing::Launch launch(const std::vector<std::string>& trusted, int outputs, int width, int height,
                               double scale, const std::string& config, const std::vector<std::string>& env) {
  wayland_testing::Launch launch;
  char scaleText[32];
  std::snprintf(scaleText, sizeof scaleText, "%g", scale);
  launch.argv = {"sh", "-c", kScript, "kwin", "--width", std::to_string(width), "--height",
                 std::to_string(height), "--output-count", std::to_string(outputs), "--scale", scaleText};
  launch.needs = {"kwin_wayland", "dbus-daemon"};
  launch.files.push_back({"kwinrc", config});
  launch.files.push_back({"applications.menu", kMenu});
  // It starts what its service directory names: the permission store.
  launch.files.push_back({"bus.conf", mutter_testing::busConfig("session", "bus", false, "{dir}/services")});
  for (const std::string& executable : trusted) {
    std::string name = std::filesystem::path(executable).filename();
    launch.files.push_back({name + ".desktop",
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=" + name + "\n"
                            "Exec=" + executable + "\n"
                            "NoDisplay=true\n"
                            "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"});
  }
  // Composited in software with QPainter, not llvmpipe's many threads: the
  // tests run beside other compositors.
  launch.env = {"KWIN_COMPOSE=Q"};
  launch.env.insert(launch.env.end(), env.begin(), env.end());
  // KWin reads a client's executable from /proc, which it can do only for
  // processes of its own user: it runs as the test does.
  launch.ownUser = true;
  return launch;
}

}  // namespace

wayland_testing::Launch kwin(const std::vector<std::string>& trusted, int outputs, int width, int height,
                             double scale) {
  return launch(trusted, outputs, width, height, scale, kConfig, {});
}

wayland_testing::Launch kwinWithoutEis(const std::vector<std::string>& trusted) {
  // Its eis plugin off, as KWin was before 6.1.
  return launch(trusted, 1, kWidth, kHeight, 1, std::string(kConfig) + "[Plugins]\neisEnabled=false\n", {});
}

wayland_testing::Launch kwinWithPortal(const std::string& approver) {
  wayland_testing::Launch l = launch({"{dir}/approver"}, 1, kWidth, kHeight, 1, kConfig,
                                     {"APPROVER=" + approver, "PORTAL=" + std::string(kPortal),
                                      "PORTAL_KDE=" + std::string(kPortalKde)});
  l.files.push_back({"services/permission-store.service", kPermissionStore});
  l.needs.insert(l.needs.end(), {"pipewire", "dbus-send", "xdg-dbus-proxy", kPortal, kPortalKde});
  return l;
}

std::string busAddress(const wayland_testing::Compositor& kwin) { return "unix:path=" + kwin.directory() + "/bus"; }

std::vector<std::string> clientEnvironment(const wayland_testing::Compositor& kwin) {
  std::vector<std::string> env = kwin.clientEnvironment();
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress(kwin));
  return env;
}

std::vector<std::string> sandboxEnvironment(const wayland_testing::Compositor& kwin) {
  std::vector<std::string> env = kwin.clientEnvironment();
  env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + kwin.directory() + "/filtered-bus");
  env.push_back("XDG_STATE_HOME=" + kwin.directory() + "/state");
  return env;
}

Keys modifierKeys() {
  return {"K 56 1\nK 0 1\nK 0 0\nK 56 0\nK 52 1\nK 65535 1\nK 0 1\nK 0 0\n"
          "K 57 1\nK 57 0\nK 0 1\nK 0 0\nK 57 1\nK 57 0\n",
          {"key 42 1 Shift_L", "modifiers 1 0 0 0", "key 30 1 A", "key 30 0 A", "key 42 0 Shift_L",
           "modifiers 0 0 0 0", "key 30 1 a", "key 30 0 a", "key 58 1 Caps_Lock", "modifiers 2 0 2 0",
           "key 58 0 Caps_Lock", "modifiers 0 0 2 0", "key 30 1 A", "key 30 0 A", "key 58 1 Caps_Lock",
           "modifiers 2 0 2 0", "key 58 0 Caps_Lock", "modifiers 0 0 0 0"}};
}

wayland_testing::Version version() { return wayland_testing::versionOf("kwin_wayland --version"); }

bool roundsPositions() { return version() < wayland_testing::Version{6, 0}; }

double startScale(double wanted) { return version() < wayland_testing::Version{6, 0} ? wanted : 1; }

pid_t pid(const wayland_testing::Compositor& kwin) {
  pid_t id = -1;
  std::ifstream(kwin.directory() + "/kwin.pid") >> id;
  return id;
}

}  // namespace kwin_testing
