// 5. Start-up: the whole process for one move on X, against the reference
// client posting one event, and the product without a display; then the
// same on an X server that resets when its last client leaves (as xvfb-run
// starts it); and the rows that the Wayland start-up case shares. Wall time
// and CPU time (user and system) each.
#include <algorithm>
#include <map>

#include "cases.h"
#include "inputs.h"

namespace bench {

void startUpRows(Bench& bench, const std::string& label, const std::vector<StartUpSubject>& subjects,
                 double target, int fullRuns) {
  const Settings& s = bench.settings;
  int runs = s.quick ? std::max(1, fullRuns / 10) : fullRuns;
  std::string path = s.workFile("one-move.txt");
  writeOneMove(path);
  std::map<std::string, std::vector<double>> wall, cpu;
  for (int run = 0; run < runs; ++run)
    for (const StartUpSubject& subject : subjects) {
      Timing timing = timeOnFile(s, subject.argv, path, subject.display);
      wall[subject.name].push_back(timing.seconds);
      cpu[subject.name].push_back(timing.cpuSeconds);
    }
  for (const StartUpSubject& subject : subjects)
    bench.report.row({label, subject.name,
                      formatSeconds(median(wall[subject.name])) + " whole process, " +
                          formatSeconds(median(cpu[subject.name])) + " CPU",
                      "", "", ""});
  if (target <= 0) return;
  const std::string first = subjects[0].name, second = subjects[1].name;
  double r = median(wall[first]) / median(wall[second]);
  bench.report.row({label, first + " vs " + second + " (time)", "", format("%.2f×", r), format("≤ %.1f×", target),
                    verdict(r <= target)});
  double c = median(cpu[first]) / median(cpu[second]);
  bench.report.row({label, first + " vs " + second + " (CPU)", "", format("%.2f×", c), format("≤ %.1f×", target),
                    verdict(c <= target)});
}

void startUpCase(Bench& bench) {
  const Settings& s = bench.settings;
  // Without a display, the program shows what loading and starting it costs
  // apart from the X connection.
  startUpRows(bench, "5. Start-up, one M 1 1",
              {
                  {"input-injector", {s.injector}, DisplayUse::inherit},
                  {"reference", {s.ref, "each"}, DisplayUse::inherit},
                  {"input-injector, no display", {s.injector}, DisplayUse::none},
              },
              1.0);
  if (!s.resettingDisplay.empty())
    startUpRows(bench, "5. Start-up, one M 1 1, on an Xvfb that resets",
                {
                    {"input-injector", {s.injector}, DisplayUse::resetting},
                    {"reference", {s.ref, "each"}, DisplayUse::resetting},
                },
                1.0);
}

}  // namespace bench
