#include "testing/kwin/launch.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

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
// plain copy of the same name runs anywhere), and starts it under a
// private session bus, which dbus-run-session ends with it. KWin's own
// process id goes to kwin.pid.
constexpr const char* kScript = R"sh(set -e
mkdir -p "$HOME/.config/menus" "$HOME/.local/share/applications"
mv "$HOME/kwinrc" "$HOME/.config/kwinrc"
mv "$HOME/applications.menu" "$HOME/.config/menus/applications.menu"
for entry in "$HOME"/*.desktop; do
  if [ -e "$entry" ]; then mv "$entry" "$HOME/.local/share/applications/"; fi
done
cp "$(command -v kwin_wayland)" "$HOME/kwin_wayland"
exec dbus-run-session -- sh -c 'echo $$ > "$HOME/kwin.pid" && exec "$0" "$@"' \
  "$HOME/kwin_wayland" --virtual --socket wayland-kwin "$@" \
  --no-lockscreen --no-global-shortcuts --no-kactivities
)sh";

}  // namespace

wayland_testing::Launch kwin(const std::vector<std::string>& trusted, int outputs, int width, int height,
                             double scale) {
  wayland_testing::Launch launch;
  char scaleText[32];
  std::snprintf(scaleText, sizeof scaleText, "%g", scale);
  launch.argv = {"sh", "-c", kScript, "kwin", "--width", std::to_string(width), "--height",
                 std::to_string(height), "--output-count", std::to_string(outputs), "--scale", scaleText};
  launch.needs = {"kwin_wayland", "dbus-run-session"};
  launch.files.push_back({"kwinrc", kConfig});
  launch.files.push_back({"applications.menu", kMenu});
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
  // KWin reads a client's executable from /proc, which it can do only for
  // processes of its own user: it runs as the test does.
  launch.ownUser = true;
  return launch;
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
