/*
 * Turns raw samples into the figures people read, and collects them as rows. Cases reduce their
 * samples with median or percentile, format the results to text and pass them to Report::row,
 * which prints each at once and keeps it for the Markdown table at the end. Rows hold finished
 * text, so nothing is computed again when the table is printed.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bench {

void die(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

// Sorts its own copy, so the caller's samples keep their order. Needs at least one value; four
// values give the mean of the second and third.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Nearest rank, without interpolation: for p = 95 of 10 values, the rank is ceil(9.5) = 10, so
// index 9, the largest.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(std::ceil(p / 100 * values.size()));
  return values[std::min(values.size() - 1, at == 0 ? 0 : at - 1)];
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Precision grows with the size of the scaled number: 1500 gives "1.5 k" and 12345 gives "12.3 k".
std::string formatCount(double value) {
  const char* unit = "";
  if (value >= 1e6) {
    value /= 1e6;
    unit = " M";
  } else if (value >= 1e3) {
    value /= 1e3;
    unit = " k";
  }
  return format(value < 10 ? "%.2g" : value < 100 ? "%.3g" : "%.4g", value) + unit;
}

std::string formatSeconds(double seconds) {
  if (seconds >= 1) return format("%.2f s", seconds);
  if (seconds >= 1e-3) return format("%.1f ms", seconds * 1e3);
  return format("%.1f µs", seconds * 1e6);
}

std::string formatKiB(double kib) { return format("%.2f MiB", kib / 1024); }

std::string verdict(bool met) { return met ? "yes" : "**no**"; }

void Report::row(Row r) {
  if (r.value.starts_with("FAILED")) anyFailure_ = true;
  std::printf("  %-28s %-34s %14s %22s %s\n", r.test.c_str(), r.subject.c_str(), r.value.c_str(),
              r.ratio.c_str(), r.met.c_str());
  // Flushed so that progress shows during a long run even when the output is redirected.
  std::fflush(stdout);
  rows_.push_back(std::move(r));
}

void Report::printHeader() const {
  std::printf("  %-28s %-34s %14s %22s\n", "case", "subject", "median", "ratio");
}

void Report::printTable() const {
  std::printf("\n| Case | Subject | Median | Ratio | Target | Met |\n|---|---|---|---|---|---|\n");
  for (const Row& r : rows_)
    std::printf("| %s | %s | %s | %s | %s | %s |\n", r.test.c_str(), r.subject.c_str(),
                r.value.c_str(), r.ratio.c_str(), r.target.c_str(), r.met.c_str());
}

}  // namespace bench
