// What the throughput cases share: subjects that move the pointer through
// a file of moves, runs that take turns, and a row per subject.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "report.h"
#include "subjects.h"

namespace bench {

struct Mover {
  std::string name;
  std::vector<std::string> argv;
  std::string input;
  int runs;
};

struct Throughput {
  std::map<std::string, double> rate;  // median moves per second, of the subjects that never failed
  std::map<std::string, long> fewestMotions;
};

// Runs each subject its number of runs on `moves` moves through `deliver`,
// interleaved, so that a slow moment of the machine hits every subject
// alike; a subject's first incomplete delivery ends its runs. Then one row
// per subject: its median rate, or why it failed.
Throughput measureThroughput(Report& report, const std::string& label, const std::vector<Mover>& subjects,
                             long moves, const std::function<Delivery(const Mover&)>& deliver);

}  // namespace bench
