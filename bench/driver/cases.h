// The cases of bench_driver, one file each, and what they are handed.
#pragma once

#include <string>
#include <vector>

#include "report.h"
#include "settings.h"
#include "subjects.h"
#include "x_listener.h"

namespace bench {

class WaylandListener;

// What every case is handed: the command line, the table it adds rows to,
// and the listening client on the X display.
struct Bench {
  const Settings& settings;
  Report& report;
  XListener& x;
};

void xtestCase(Bench& bench);    // 1. XTest throughput
void coreCase(Bench& bench);     // 2. the command loop without a display
void latencyCase(Bench& bench);  // 3. XTest line-to-event latency
void growthCase(Bench& bench);   // 4. peak memory and time against input size
void startUpCase(Bench& bench);  // 5. the whole process for one move on X
void swayCase(Bench& bench);     // 6, 7 and 11: sway's throughput, latency and start-up
void gnomeCase(Bench& bench);    // 8, 9 and 10: the same on mutter
void portalCase(Bench& bench);   // 12 and 13: the portal against mutter's libei, on GNOME Shell
void kwinCase(Bench& bench);     // 14 and 15: KWin's emulated input against its fake input

// A subject of a start-up case.
struct StartUpSubject {
  const char* name;
  std::vector<std::string> argv;
  DisplayUse display;
};

// The whole process on a file of one "M 1 1" line, each subject in turn,
// `runs` rounds (a tenth in a quick run), so that the machine's moods fall
// on all alike: each subject's median wall and CPU time (user and system);
// the first two are compared against `target` in both, unless it is 0.
void startUpRows(Bench& bench, const std::string& label, const std::vector<StartUpSubject>& subjects,
                 double target, int runs = 200);

// What differs between the Wayland cases: the compositor's name, the
// yardstick and the throughput the product must reach against it, and the
// numbers of the table's rows.
struct WaylandFlavour {
  std::string title;
  std::string refName;
  std::vector<std::string> refArgv;
  double target;
  int number;
  int runs;
  // Whether each move must reach the listener as a motion of its own.
  // Unless so, the compositor may merge motions (mutter merges those
  // queued in one frame, as it does a mouse's): then only the last one
  // must arrive.
  bool everyMotion;
};

// Throughput and then latency on the bench's Wayland compositor, as rows
// `number` and `number` + 1, counted by `listener`. The caller keeps the
// listener's window open through the start-up rows that follow.
void waylandCase(Bench& bench, WaylandListener& listener, const WaylandFlavour& flavour);

}  // namespace bench
