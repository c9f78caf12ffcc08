// 4. Growth: the product's peak memory on ten times the mixed lines, and
// its time and peak memory on one line ten times as long.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "cases.h"
#include "inputs.h"

namespace bench {

namespace {

// Medians of peak RSS closer than this are the same figure: the peak of one
// program on one input varies from run to run with where the loader and the
// kernel place things.
constexpr double kRssNoiseKiB = 128;

// The time and peak RSS (KiB) of argv on `input`, without a display. The
// peak comes from /usr/bin/time: a child's ru_maxrss starts from the pages
// of the process that forked it, and the driver's own are not small.
std::pair<double, double> measurePeak(const Settings& s, const std::vector<std::string>& argv,
                                      const std::string& input) {
  std::string report = s.workFile("peak.txt");
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
  timed.insert(timed.end(), argv.begin(), argv.end());
  double seconds = runOnFile(s, timed, input, DisplayUse::none);
  FILE* file = std::fopen(report.c_str(), "r");
  double kib = 0;
  if (!file || std::fscanf(file, "%lf", &kib) != 1) die("no report from /usr/bin/time");
  std::fclose(file);
  return {seconds, kib};
}

// The product's median peak RSS and time on `path` over `runs` runs.
std::pair<double, double> productPeak(const Settings& s, const std::string& path, int runs) {
  std::vector<double> peaks, times;
  for (int run = 0; run < runs; ++run) {
    auto [seconds, kib] = measurePeak(s, {s.injector}, path);
    peaks.push_back(kib);
    times.push_back(seconds);
  }
  return {median(peaks), median(times)};
}

}  // namespace

void growthCase(Bench& bench) {
  const Settings& s = bench.settings;
  Report& report = bench.report;
  long small = s.quick ? 100000 : 1000000;
  long large = small * 10;
  std::string label = "4. Growth";
  std::string smallPath = s.workFile("mixed-small.txt"), largePath = s.workFile("mixed-large.txt");
  writeMixed(smallPath, small);
  writeMixed(largePath, large);
  // The peak of one input varies by up to about 200 KiB from run to run,
  // so the stream figures are medians of more runs than the others.
  int rssRuns = std::max(9, s.runs);
  // What any process costs: a program that does nothing.
  std::vector<double> floor;
  for (int run = 0; run < rssRuns; ++run) floor.push_back(measurePeak(s, {"true"}, smallPath).second);
  report.row({label, "true (the floor of any process)", formatKiB(median(floor)) + " peak RSS", "", "", ""});
  auto [smallPeak, smallTime] = productPeak(s, smallPath, rssRuns);
  auto [largePeak, largeTime] = productPeak(s, largePath, rssRuns);
  std::remove(largePath.c_str());
  report.row({label, "input-injector, " + formatCount(static_cast<double>(small)) + " mixed lines",
              formatKiB(smallPeak) + " peak RSS", "", "", ""});
  report.row({label, "input-injector, " + formatCount(static_cast<double>(large)) + " mixed lines",
              formatKiB(largePeak) + " peak RSS", format("%+.0f KiB", largePeak - smallPeak),
              "≤ 4 MiB, = the smaller", verdict(largePeak <= 4096 && largePeak <= smallPeak + kRssNoiseKiB)});

  long shortLine = s.quick ? 1000000 : 10000000;
  long longLine = shortLine * 10;
  for (bool digits : {false, true}) {
    const char* kind = digits ? "digits (M 1 ddd…)" : "spaces";
    std::string a = s.workFile("line-short.txt"), b = s.workFile("line-long.txt");
    writeLongLine(a, shortLine, digits);
    writeLongLine(b, longLine, digits);
    runOnFile(s, {"cat"}, a);
    runOnFile(s, {"cat"}, b);
    auto [peakA, timeA] = productPeak(s, a, s.runs);
    auto [peakB, timeB] = productPeak(s, b, s.runs);
    std::remove(a.c_str());
    std::remove(b.c_str());
    std::string sizeA = format("%.0f MB", static_cast<double>(shortLine) / 1e6);
    std::string sizeB = format("%.0f MB", static_cast<double>(longLine) / 1e6);
    report.row({label, std::string("one line of ") + kind + ", " + sizeA,
                formatSeconds(timeA) + ", " + formatKiB(peakA), "", "", ""});
    double timeRatio = timeB / timeA, peakRatio = peakB / peakA;
    // Spaces hold no word that counts, so the line is not kept; a number
    // word the command reads is kept whole.
    report.row({label, std::string("one line of ") + kind + ", " + sizeB,
                formatSeconds(timeB) + ", " + formatKiB(peakB),
                format("time %.1f×, ", timeRatio) + format("RSS %.1f×", peakRatio),
                digits ? "linear (≈ 10×, not more)" : "time linear, RSS flat",
                verdict(timeRatio <= 13 && peakRatio <= (digits ? 13 : 1.5))});
  }
}

}  // namespace bench
