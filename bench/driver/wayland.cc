// 6, 7 and 11: the Wayland cases on sway, which the product reaches through
// the wlroots virtual pointer, against our reference client posting through
// the same protocol; and the throughput and latency that GNOME's case
// shares.
#include <algorithm>
#include <cstdio>

#include "cases.h"
#include "inputs.h"
#include "round_trips.h"
#include "throughput.h"
#include "wayland_listener.h"

namespace bench {

namespace {

// The size of the bench compositor's one output, which bench/run sets.
constexpr int kWaylandWidth = 1920, kWaylandHeight = 1080;

// The compositor's motions, as the observer in its fullscreen window sees
// them.
Delivery deliverWayland(const Settings& s, WaylandListener& listener, Keeper& keeper, const Mover& subject,
                        long expected, int finalX, int finalY, bool everyMotion) {
  // Events left from the run before would be counted as this subject's, so they are cleared first.
  keeper.reset();
  std::string last;
  Delivery delivery = runCounting(s, subject.argv, subject.input, expected, DisplayUse::wayland, listener.fd(),
                                  [&listener, &last](Delivery& d) {
                                    // Called from runCounting's loop, so it must not block: a
                                    // timeout of 0 takes only what is there. Lines about other
                                    // events are used up without counting as news.
                                    bool any = false;
                                    while (auto line = listener.next(0)) {
                                      if (!line->starts_with("motion ")) continue;
                                      ++d.motions;
                                      last = *line;
                                      any = true;
                                    }
                                    return any;
                                  });
  // Only the last motion's text is parsed, once, after the timed part. If no motion came, nothing
  // matches and both coordinates keep their -1.
  std::sscanf(last.c_str(), "motion %d %d", &delivery.lastX, &delivery.lastY);
  // Where a flavour does not promise every motion, a lower count is accepted, but the exit status
  // and the last position must still be right. Such a run ends through runCounting's quiet period,
  // which its time leaves out.
  delivery.complete = delivery.status == 0 && (delivery.motions == expected || !everyMotion) &&
                      delivery.lastX == finalX && delivery.lastY == finalY;
  return delivery;
}

}  // namespace

// Measures throughput, then latency, with one keeper alive across both so that the pointer does
// not vanish between subjects. The caller owns the listener and can go on using it afterwards.
void waylandCase(Bench& bench, WaylandListener& listener, const WaylandFlavour& flavour) {
  const Settings& s = bench.settings;
  Keeper keeper(s, listener);
  // Throughput.
  long moves = s.quick ? 10000 : 100000;
  std::string path = s.workFile("wayland-moves.txt");
  writeMoves(path, moves, "M %d %d\n");
  // Moves are numbered from 0, so the last of 100000 has index 99999; its point is what each
  // delivery has to end on.
  int finalX = moveX(moves - 1), finalY = moveY(moves - 1);
  std::string label = std::to_string(flavour.number) + ". " + flavour.title + ", " +
                      formatCount(static_cast<double>(moves)) + " moves";
  std::vector<Mover> subjects = {
      {"input-injector", {s.injector}, path, flavour.runs},
      {flavour.refName, flavour.refArgv, path, flavour.runs},
  };
  Throughput measured = measureThroughput(bench.report, label, subjects, moves, [&](const Mover& subject) {
    return deliverWayland(s, listener, keeper, subject, moves, finalX, finalY, flavour.everyMotion);
  });
  // With merged motions allowed, the rate alone would hide how many were seen, so the lowest count
  // of each subject gets a row of its own.
  if (!flavour.everyMotion)
    for (const auto& [name, motions] : measured.fewestMotions)
      bench.report.row({label, name + ", motions seen (fewest)",
                        std::to_string(motions) + " of " + std::to_string(moves), "", "", ""});
  // Only subjects that never failed have a rate, so a ratio is made just when both do. At 300 k
  // against 250 k moves/s it is 1.20×, which meets a target of 1.0.
  if (measured.rate.size() == 2) {
    double r = measured.rate["input-injector"] / measured.rate[flavour.refName];
    bench.report.row({label, "input-injector vs " + flavour.refName, "", format("%.2f×", r),
                      format("≥ %.1f×", flavour.target), verdict(r >= flavour.target)});
  }

  // Latency: each line written, then its motion awaited at the listener.
  int count = s.quick ? 1000 : 10000;
  // Latency takes the number after the throughput's: a flavour numbered 6 reports its latency as
  // 7.
  std::string latencyLabel = std::to_string(flavour.number + 1) + ". " + flavour.title + " latency, " +
                             formatCount(count) + " round trips";
  // Clears what the last throughput run left behind, since an old line with the same coordinates
  // could pass for the answer to a new one.
  keeper.reset();
  measureLatency(s, bench.report, latencyLabel,
                 {{"input-injector", {s.injector}}, {"reference, from a pipe", flavour.refArgv}}, count,
                 DisplayUse::wayland, [&listener](int x, int y) { return listener.awaitMotion(x, y); });
  keeper.finish();
}

// Both the shared cases and the start-up rows run against the same reference command, which is
// given the output's size to place its absolute moves. The start-up rows come after waylandCase
// has returned, so its keeper is gone by then.
void swayCase(Bench& bench) {
  const Settings& s = bench.settings;
  if (s.waylandSocket.empty() || s.waylandRef.empty() || s.observer.empty())
    die("the wayland case needs --wayland-dir, --wayland-socket, --wayland-ref and --observer");
  std::vector<std::string> ref = {s.waylandRef, std::to_string(kWaylandWidth), std::to_string(kWaylandHeight)};
  WaylandListener listener(s);
  // The 6 makes these cases 6 and 7, the 1.0 is the lowest ratio that meets the target, and true
  // demands that every single motion arrives.
  waylandCase(bench, listener, {"Wayland (sway)", "reference, flush per event", ref, 1.0, 6, s.runs, true});
  // Start-up: one move, with no key, so no keyboard.
  startUpRows(bench, "11. Wayland (sway) start-up, one M 1 1",
              {
                  {"input-injector", {s.injector}, DisplayUse::wayland},
                  {"reference", ref, DisplayUse::wayland},
              },
              1.5);
}

}  // namespace bench
