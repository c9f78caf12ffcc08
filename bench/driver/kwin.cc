// 14 and 15: KWin. Throughput and latency through KWin's own emulated
// input, which a program without KWin's desktop entry takes, against KWin's
// fake input, which the same product takes with its entry (a copy of it at
// the path the entry names), on the same headless KWin.
#include "cases.h"
#include "wayland_listener.h"

namespace bench {

void kwinCase(Bench& bench) {
  const Settings& s = bench.settings;
  if (s.waylandSocket.empty() || s.observer.empty() || s.kwinTrusted.empty())
    die("the kwin case needs --wayland-dir, --wayland-socket, --observer and --kwin-trusted");
  WaylandListener listener(s);
  // KWin delivers every motion of either, one by one.
  waylandCase(bench, listener, {"KWin (emulated input, libei)", "KWin's fake input", {s.kwinTrusted}, 0.5, 14,
                                std::min(s.runs, 3), true});
}

}  // namespace bench
