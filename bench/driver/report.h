// The table of one run: each row printed as it comes and kept for the
// Markdown table at the end; with the statistics and number formats the
// rows are made of.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Ends the driver on an error of its own (not a subject's figure).
[[noreturn]] void die(const std::string& what);

double median(std::vector<double> values);
// The nearest-rank percentile, p in 0 to 100.
double percentile(std::vector<double> values, double p);

std::string format(const char* pattern, double value);
// Three or four significant digits: 6.2 k, 10 k, 311.7 k, 1 M.
std::string formatCount(double value);
std::string formatSeconds(double seconds);
std::string formatKiB(double kib);
std::string verdict(bool met);

struct Row {
  std::string test, subject, value, ratio, target, met;
};

class Report {
 public:
  // Prints the row at once and keeps it. A value that starts with
  // "FAILED" marks the run as failed.
  void row(Row r);
  void printHeader() const;
  void printTable() const;
  // A subject lost events or failed to run: the run then exits with 1. A
  // missed target does not: figures are reported, not enforced.
  bool anyFailure() const { return anyFailure_; }

 private:
  std::vector<Row> rows_;
  bool anyFailure_ = false;
};

}  // namespace bench
