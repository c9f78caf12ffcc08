// 2. The command loop without a display: mixed lines through the product
// and its trace build, against cat and a naive C parser.
#include <map>

#include "cases.h"
#include "inputs.h"

namespace bench {

void coreCase(Bench& bench) {
  const Settings& s = bench.settings;
  long lines = s.quick ? 100000 : 1000000;
  std::string path = s.workFile("mixed.txt");
  writeMixed(path, lines);
  std::string label = "2. Core, " + formatCount(static_cast<double>(lines)) + " mixed lines";
  struct Subject {
    const char* name;
    std::vector<std::string> argv;
  };
  std::vector<Subject> subjects = {
      {"input-injector, no display", {s.injector}},
      {"input-injector-trace > /dev/null", {s.trace}},
      {"cat", {"cat"}},
      {"naive C reference", {s.naive}},
  };
  runOnFile(s, {"cat"}, path);  // into the page cache
  std::map<std::string, std::vector<double>> times;
  for (int run = 0; run < s.runs; ++run) {
    // Interleaved, so that a slow moment of the machine hits every subject.
    for (const Subject& subject : subjects)
      times[subject.name].push_back(runOnFile(s, subject.argv, path, DisplayUse::none));
  }
  std::map<std::string, double> medians;
  for (const Subject& subject : subjects) {
    medians[subject.name] = median(times[subject.name]);
    double perLine = medians[subject.name] / static_cast<double>(lines) * 1e9;
    bench.report.row({label, subject.name,
                      formatSeconds(medians[subject.name]) + format(" (%.0f ns/line)", perLine), "", "", ""});
  }
  double naive = medians["naive C reference"];
  double r = medians["input-injector, no display"] / naive;
  bench.report.row({label, "input-injector vs naive C (time)", "", format("%.2f×", r),
                    "≤ 1.0× (≈ 0.5× in reach)", verdict(r <= 1.0)});
  bench.report.row({label, "input-injector-trace vs naive C (time)", "",
                    format("%.2f×", medians["input-injector-trace > /dev/null"] / naive), "", ""});
  bench.report.row({label, "cat vs naive C (time)", "", format("%.2f×", medians["cat"] / naive), "", ""});
}

}  // namespace bench
