// 8, 9 and 10: GNOME. The Wayland measures against mutter, whose yardstick
// waits for the reply to every call, and the start-up of one move, which
// makes a remote desktop session; on the one path the product takes on this
// mutter, which bench/run names.
#include <algorithm>
#include <vector>

#include "cases.h"
#include "wayland_listener.h"

namespace bench {

void gnomeCase(Bench& bench) {
  const Settings& s = bench.settings;
  if (s.waylandSocket.empty() || s.waylandRef.empty() || s.observer.empty())
    die("the gnome case needs --wayland-dir, --wayland-socket, --wayland-ref (gnome_ref) and --observer");
  std::vector<std::string> ref = {s.waylandRef, "Meta-0"};
  std::string title = s.gnomePath.empty() ? "GNOME (mutter)" : "GNOME (mutter, " + s.gnomePath + ")";
  WaylandListener listener(s);
  waylandCase(bench, listener, {title, "reference, reply per call", ref, 5.0, 8, std::min(s.runs, 3), false});
  // The check opens and stops a session as the product does, posting
  // nothing: the product's run is held to three times it.
  std::vector<StartUpSubject> subjects = {{"input-injector", {s.injector}, DisplayUse::wayland}};
  if (!s.check.empty()) subjects.push_back({"input-injector-check", {s.check}, DisplayUse::wayland});
  subjects.push_back({"reference", ref, DisplayUse::wayland});
  startUpRows(bench, "10. " + title + " start-up, one M 1 1", subjects, s.check.empty() ? 0 : 3.0, 50);
}

}  // namespace bench
