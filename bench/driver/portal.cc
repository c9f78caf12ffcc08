// 12 and 13: the RemoteDesktop portal. Throughput and latency through the
// portal's emulated input against mutter's own libei path, on the same
// GNOME Shell: the portal only brokers the socket, so the figures should
// be the same. The product reaches the portal on a bus proxy that shows it
// the portal alone, with the token of a consent bench/run collected first.
#include <sys/stat.h>

#include <fstream>

#include "cases.h"
#include "wayland_listener.h"

namespace bench {

void portalCase(Bench& bench) {
  const Settings& s = bench.settings;
  if (s.waylandSocket.empty() || s.observer.empty() || s.portalBus.empty() || s.portalState.empty())
    die("the portal case needs --wayland-dir, --wayland-socket, --observer, --portal-bus and --portal-state");
  // The product on the proxy, as a sandboxed host would run it.
  std::string wrapper = s.workFile("through-portal");
  std::ofstream(wrapper) << "#!/bin/sh\nexec env DBUS_SESSION_BUS_ADDRESS='" << s.portalBus << "' XDG_STATE_HOME='"
                         << s.portalState << "' '" << s.injector << "' \"$@\"\n";
  chmod(wrapper.c_str(), 0755);
  Settings throughPortal = s;
  throughPortal.injector = wrapper;
  Bench portal{throughPortal, bench.report, bench.x};
  WaylandListener listener(throughPortal);
  // The reference is the product itself on the shell's own bus, through
  // mutter's libei path. GNOME Shell merges the motions queued in a frame,
  // on either path.
  waylandCase(portal, listener,
              {"GNOME Shell (portal, EIS)", "mutter's own libei path", {s.injector}, 0.9, 12, std::min(s.runs, 3),
               false});
}

}  // namespace bench
