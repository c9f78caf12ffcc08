// 8, 9 and 10: GNOME. The Wayland measures against mutter, whose yardstick
// waits for the reply to every call, and the start-up of one move, which
// makes a remote desktop session; on the one path the product takes on this
// mutter, which bench/run names.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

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
  // The check opens and stops a session as the product does, posting
  // nothing: the product's run is held to three times it.
  std::vector<std::pair<std::string, std::vector<std::string>>> subjects = {
      {"input-injector", {s.injector}}, {"reference", ref}};
  if (!s.check.empty()) subjects.push_back({"input-injector-check", {s.check}});
  std::map<std::string, std::vector<double>> times;
  for (int run = 0; run < runs; ++run)
    for (const auto& [name, argv] : subjects) times[name].push_back(runOnFile(s, argv, path, DisplayUse::wayland));
  for (const auto& [name, argv] : subjects)
    bench.report.row({label, name, formatSeconds(median(times[name])) + " whole process", "", "", ""});
  if (!s.check.empty()) {
    double r = median(times["input-injector"]) / median(times["input-injector-check"]);
    bench.report.row({label, "input-injector vs input-injector-check (time)", "", format("%.2f×", r), "≤ 3.0×",
                      verdict(r <= 3.0)});
  }
}

}  // namespace bench
