// 8, 9 and 10: GNOME. The Wayland measures against mutter, whose yardstick
// waits for the reply to every call, and the start-up of one move, which
// makes a remote desktop session; on the one path the product takes on this
// mutter, which bench/run names.
#include <algorithm>
#include <map>

#include "cases.h"
#include "inputs.h"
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
  int runs = s.quick ? 5 : 50;
  std::string path = s.workFile("one-move.txt");
  writeOneMove(path);
  std::string label = "10. " + title + " start-up, one M 1 1";
  std::map<std::string, std::vector<double>> times;
  for (int run = 0; run < runs; ++run) {
    times["input-injector"].push_back(runOnFile(s, {s.injector}, path, DisplayUse::wayland));
    times["reference"].push_back(runOnFile(s, ref, path, DisplayUse::wayland));
  }
  for (const char* name : {"input-injector", "reference"})
    bench.report.row({label, name, formatSeconds(median(times[name])) + " whole process", "", "", ""});
}

}  // namespace bench
