/*
 * Times how long one written line takes to come back as a motion. All subjects are started first
 * and stay up, then the loop writes one line to each in turn and blocks in awaitMotion until that
 * motion is seen. The samples become percentiles once every child has been finished.
 */
#include "round_trips.h"

#include <chrono>
#include <map>
#include <memory>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// A Driven subject while it runs.
struct Running {
  std::unique_ptr<process_testing::Child> child;
  std::vector<double> times;
  // Set at the first motion that does not come; the subject then gets no more lines, and its row
  // reports the failure instead of its times.
  bool lost = false;
};

}  // namespace

void measureLatency(const Settings& settings, Report& report, const std::string& label,
                    const std::vector<Driven>& subjects, int count, DisplayUse display,
                    const std::function<bool(int x, int y)>& awaitMotion) {
  std::vector<Running> running(subjects.size());
  for (std::size_t i = 0; i < subjects.size(); ++i)
    running[i].child = std::make_unique<process_testing::Child>(
        subjects[i].argv[0], launchOf(settings, subjects[i].argv, display, process_testing::Stream{},
                                      process_testing::toNull()));
  long sent = 0;
  for (int i = 0; i < count; ++i) {
    for (Running& subject : running) {
      if (subject.lost) continue;
      // The counter is shared by all subjects, so two successive lines never name the same point:
      // 0 gives (200, 300), 1 gives (201, 301), 499 gives (699, 301) and 500 is back at (200,
      // 300).
      int x = static_cast<int>(200 + sent % 500), y = static_cast<int>(300 + sent % 2);
      ++sent;
      std::string line = "M " + std::to_string(x) + " " + std::to_string(y) + "\n";
      auto before = Clock::now();
      subject.child->write(line);
      if (awaitMotion(x, y))
        subject.times.push_back(std::chrono::duration<double>(Clock::now() - before).count());
      else
        subject.lost = true;
    }
  }
  std::map<std::string, double> p99;
  for (std::size_t i = 0; i < subjects.size(); ++i) {
    Running& subject = running[i];
    const std::string& name = subjects[i].name;
    subject.child->finish();
    if (subject.lost) {
      report.row({label, name, "FAILED: a motion never arrived", "", "", ""});
      continue;
    }
    p99[name] = percentile(subject.times, 99);
    report.row({label, name,
                "p50 " + formatSeconds(percentile(subject.times, 50)) + ", p99 " + formatSeconds(p99[name]), "",
                "", ""});
  }
  // A lost subject has no entry, so the ratio needs both to have come through.
  if (p99.size() == 2) {
    double r = p99[subjects[0].name] / p99[subjects[1].name];
    report.row({label, "input-injector vs reference (p99)", "", format("%.2f×", r), "≤ 1.2×", verdict(r <= 1.2)});
  }
}

}  // namespace bench
