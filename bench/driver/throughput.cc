/*
 * Runs the subjects in rounds, one delivery each per round, and turns every complete delivery into
 * a rate. Rows are reported only after the last round, from the median of a subject's rates or the
 * text of its failure.
 */
#include "throughput.h"

#include <algorithm>

namespace bench {

Throughput measureThroughput(Report& report, const std::string& label, const std::vector<Mover>& subjects,
                             long moves, const std::function<Delivery(const Mover&)>& deliver) {
  std::map<std::string, std::vector<double>> rates;
  std::map<std::string, std::string> failures;
  Throughput result;
  int mostRuns = 0;
  for (const Mover& subject : subjects) mostRuns = std::max(mostRuns, subject.runs);
  for (int run = 0; run < mostRuns; ++run) {
    for (const Mover& subject : subjects) {
      // Subjects may have different run counts; one with 3 runs sits out from the fourth round on.
      if (run >= subject.runs || failures.count(subject.name)) continue;
      Delivery d = deliver(subject);
      if (!d.complete) {
        failures[subject.name] = failureText(d, moves);
        continue;
      }
      rates[subject.name].push_back(static_cast<double>(moves) / d.seconds);
      // The first complete run inserts its count; later ones find the entry there and only lower
      // it.
      auto [at, fresh] = result.fewestMotions.try_emplace(subject.name, d.motions);
      if (!fresh) at->second = std::min(at->second, d.motions);
    }
  }
  for (const Mover& subject : subjects) {
    if (failures.count(subject.name)) {
      report.row({label, subject.name, failures[subject.name], "", "", ""});
      continue;
    }
    double rate = median(rates[subject.name]);
    result.rate[subject.name] = rate;
    report.row({label, subject.name, formatCount(rate) + " moves/s", "", "", ""});
  }
  return result;
}

}  // namespace bench
