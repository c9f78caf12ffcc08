// 4. Growth: the product's peak memory on ten times the mixed lines, and
// its time and peak memory, and the trace build's, on one line ten times as
// long.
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

// The median peak RSS and time of argv on `path` over `runs` runs.
std::pair<double, double> medianPeak(const Settings& s, const std::vector<std::string>& argv,
                                     const std::string& path, int runs) {
  std::vector<double> peaks, times;
  for (int run = 0; run < runs; ++run) {
    auto [seconds, kib] = measurePeak(s, argv, path);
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
  auto [smallPeak, smallTime] = medianPeak(s, {s.injector}, smallPath, rssRuns);
  auto [largePeak, largeTime] = medianPeak(s, {s.injector}, largePath, rssRuns);
  std::remove(largePath.c_str());
  report.row({label, "input-injector, " + formatCount(static_cast<double>(small)) + " mixed lines",
              formatKiB(smallPeak) + " peak RSS", "", "", ""});
  report.row({label, "input-injector, " + formatCount(static_cast<double>(large)) + " mixed lines",
              formatKiB(largePeak) + " peak RSS", format("%+.0f KiB", largePeak - smallPeak),
              "≤ 4 MiB, = the smaller", verdict(largePeak <= 4096 && largePeak <= smallPeak + kRssNoiseKiB)});

  // One line ten times as long: time linear, and peak RSS within 4 MiB of
  // what the same program takes on one short line, whether the line is
  // spaces, which hold no word that counts, or one number word the command
  // reads, as x or as y, in the product and in the trace build.
  long shortLine = s.quick ? 1000000 : 10000000;
  long longLine = shortLine * 10;
  std::string onePath = s.workFile("one-line.txt");
  writeOneMove(onePath);
  struct Program {
    const char* name;
    std::string path;
    double floor;
  };
  Program programs[] = {{"input-injector", s.injector, 0}, {"input-injector-trace", s.trace, 0}};
  for (Program& program : programs) {
    program.floor = medianPeak(s, {program.path}, onePath, rssRuns).first;
    report.row({label, std::string(program.name) + ", one line M 1 1",
                formatKiB(program.floor) + " peak RSS", "", "", ""});
  }
  std::remove(onePath.c_str());
  struct Kind {
    LongLine line;
    const char* name;
  };
  const Kind kinds[] = {{LongLine::spaces, "spaces"},
                        {LongLine::numberAsX, "digits as x (M ddd… 1)"},
                        {LongLine::numberAsY, "digits as y (M 1 ddd…)"}};
  for (const Kind& kind : kinds) {
    std::string a = s.workFile("line-short.txt"), b = s.workFile("line-long.txt");
    writeLongLine(a, shortLine, kind.line);
    writeLongLine(b, longLine, kind.line);
    runOnFile(s, {"cat"}, a);
    runOnFile(s, {"cat"}, b);
    for (const Program& program : programs) {
      // The spaces line is the same for both builds: the product's rows show it.
      if (kind.line == LongLine::spaces && &program != &programs[0]) continue;
      auto [peakA, timeA] = medianPeak(s, {program.path}, a, s.runs);
      auto [peakB, timeB] = medianPeak(s, {program.path}, b, s.runs);
      std::string subject = &program == &programs[0] ? "one line of " : "trace, one line of ";
      subject += kind.name;
      std::string sizeA = format("%.0f MB", static_cast<double>(shortLine) / 1e6);
      std::string sizeB = format("%.0f MB", static_cast<double>(longLine) / 1e6);
      report.row({label, subject + ", " + sizeA, formatSeconds(timeA) + ", " + formatKiB(peakA), "",
                  "", ""});
      double timeRatio = timeB / timeA;
      double overFloor = peakB - program.floor;
      report.row({label, subject + ", " + sizeB, formatSeconds(timeB) + ", " + formatKiB(peakB),
                  format("time %.1f×, ", timeRatio) + format("RSS %+.0f KiB", overFloor),
                  "time linear, RSS ≤ one line + 4 MiB",
                  verdict(timeRatio <= 13 && overFloor <= 4096)});
    }
    std::remove(a.c_str());
    std::remove(b.c_str());
  }
}

}  // namespace bench
