// 5. Start-up: the whole process for one move on X, against the reference
// client posting one event, and the product without a display; and the
// rows that the Wayland start-up case shares.
#include <map>

#include "cases.h"
#include "inputs.h"

namespace bench {

void startUpRows(Bench& bench, const std::string& label, const std::vector<StartUpSubject>& subjects,
                 double target) {
  const Settings& s = bench.settings;
  int runs = s.quick ? 20 : 200;
  std::string path = s.workFile("one-move.txt");
  writeOneMove(path);
  std::map<std::string, std::vector<double>> times;
  for (int run = 0; run < runs; ++run)
    for (const StartUpSubject& subject : subjects)
      times[subject.name].push_back(runOnFile(s, subject.argv, path, subject.display));
  for (const StartUpSubject& subject : subjects)
    bench.report.row(
        {label, subject.name, formatSeconds(median(times[subject.name])) + " whole process", "", "", ""});
  double r = median(times[subjects[0].name]) / median(times[subjects[1].name]);
  bench.report.row({label, std::string(subjects[0].name) + " vs " + subjects[1].name + " (time)", "",
                    format("%.2f×", r), format("≤ %.1f×", target), verdict(r <= target)});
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
              1.2);
}

}  // namespace bench
