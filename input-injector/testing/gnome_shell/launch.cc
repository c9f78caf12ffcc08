#include "testing/gnome_shell/launch.h"

#include <cstdlib>
#include <string>

namespace gnome_shell_testing {

namespace {

// The system bus, then the logind stand-in on it; the shell starts once
// login1 has an owner. Their ids go to *.pid beside the rig's.
constexpr const char* kBefore = R"sh(
python3 -c 'import dbusmock' 2>/dev/null ||
  { echo "python3-dbusmock is missing: tools/install-test-deps installs it" >&2; exit 1; }
dbus-daemon --config-file="$HOME/system-bus.conf" --nofork &
echo $! > system-bus.pid
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$HOME/system-bus"
n=0; while [ ! -S system-bus ]; do n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01; done
python3 -m dbusmock --template logind >logind.log 2>&1 &
echo $! > logind.pid
n=0
until dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.login1 2>/dev/null | grep -q true; do
  n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01
done
)sh";

// The shell starts in the overview, where the windows get no pointer: once
// it is there, the test leaves it, as a user would, until it has stayed
// away for half a second (the start-up animation may bring it back).
constexpr const char* kSettle = R"sh(
overview() {
  dbus-send --session --print-reply --dest=org.gnome.Shell /org/gnome/Shell \
    org.freedesktop.DBus.Properties.Get string:org.gnome.Shell string:OverviewActive 2>/dev/null |
    grep -o 'true\|false'
}
n=0; until [ "$(overview)" = true ]; do n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01; done
away=0; n=0
while [ $away -lt 50 ]; do
  if [ "$(overview)" = false ]; then away=$((away+1)); else
    away=0
    dbus-send --session --print-reply --dest=org.gnome.Shell /org/gnome/Shell org.freedesktop.DBus.Properties.Set \
      string:org.gnome.Shell string:OverviewActive variant:boolean:false >/dev/null
  fi
  n=$((n+1)); [ $n -lt 3000 ] || exit 1; sleep 0.01
done
)sh";

}  // namespace

bool installed() { return std::system("command -v gnome-shell >/dev/null 2>&1") == 0; }

mutter_testing::Desktop gnomeShell() {
  mutter_testing::Desktop desktop;
  desktop.name = "GnomeShell";
  desktop.program = "gnome-shell";
  desktop.settle = kSettle;
  desktop.before = kBefore;
  desktop.files = {{"system-bus.conf", mutter_testing::busConfig("system", "system-bus")}};
  return desktop;
}

std::vector<mutter_testing::Desktop> mutterDesktops() {
  std::vector<mutter_testing::Desktop> desktops = mutter_testing::mutterAlone();
  if (installed()) desktops.insert(desktops.begin() + 1, gnomeShell());
  return desktops;
}

}  // namespace gnome_shell_testing
