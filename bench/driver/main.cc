// The benchmark driver behind bench/run. It writes the input files, runs
// every subject several times, listens on the X display to check that every
// event arrived, and prints one table of medians with ratios taken from the
// same run. This file is its command line; each case has a file of its own.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>

#include "cases.h"
#include "inputs.h"

namespace {

// Reads the arguments from left to right: a repeated option overwrites its earlier value, while
// each --case adds to a list. Only the four programs tested at the end are required here; the
// gnome, portal and kwin cases check for their own options when they start.
bench::Settings parse(int argc, char** argv) {
  bench::Settings settings;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the option's value by advancing the loop's own `i`, so the loop
    // does not see that value as an option. Call it exactly once per value.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) bench::die("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--injector") settings.injector = value();
    else if (arg == "--check") settings.check = value();
    else if (arg == "--trace") settings.trace = value();
    else if (arg == "--ref") settings.ref = value();
    else if (arg == "--naive") settings.naive = value();
    else if (arg == "--xdotool") settings.xdotool = value();
    else if (arg == "--work") settings.work = value();
    else if (arg == "--wayland-dir") settings.waylandDir = value();
    else if (arg == "--wayland-socket") settings.waylandSocket = value();
    else if (arg == "--wayland-ref") settings.waylandRef = value();
    else if (arg == "--observer") settings.observer = value();
    else if (arg == "--gnome-path") settings.gnomePath = value();
    else if (arg == "--portal-bus") settings.portalBus = value();
    else if (arg == "--portal-state") settings.portalState = value();
    else if (arg == "--resetting-display") settings.resettingDisplay = value();
    else if (arg == "--kwin-trusted") settings.kwinTrusted = value();
    else if (arg == "--runs") settings.runs = std::atoi(value().c_str());
    else if (arg == "--quick") settings.quick = true;
    else if (arg == "--case") settings.cases.push_back(value());
    else if (arg == "--write-mixed") {
      // For profiling by hand: --write-mixed LINES PATH writes the stream.
      long lines = std::atol(value().c_str());
      // The line count was taken in a statement of its own because each value() call consumes an
      // argument: the count must come off before the path. Exiting here means the required options
      // need not be given.
      bench::writeMixed(value(), lines);
      std::exit(0);
    }
    else bench::die("unknown argument " + arg);
  }
  // Done after the loop, so that --quick overrides --runs whichever comes first.
  if (settings.quick) settings.runs = 1;
  if (settings.injector.empty() || settings.trace.empty() || settings.ref.empty() || settings.naive.empty())
    bench::die("usage: bench_driver --injector P --trace P --ref P --naive P [--xdotool P] [--work DIR] "
               "[--runs N] [--quick] [--case xtest|core|latency|growth|startup|wayland|gnome|portal|kwin]... "
               "[--wayland-dir D --wayland-socket S --wayland-ref P --observer P] [--gnome-path libei|D-Bus] "
               "[--portal-bus A --portal-state D] [--kwin-trusted P] [--resetting-display :N]");
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Settings settings = parse(argc, argv);
  // A write to a pipe whose reader has exited now fails with an error instead of killing the
  // driver.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    bench::XListener x;
    bench::Report report;
    bench::Bench bench{settings, report, x};
    report.printHeader();
    if (settings.wanted("xtest")) bench::xtestCase(bench);
    if (settings.wanted("core")) bench::coreCase(bench);
    if (settings.wanted("latency")) bench::latencyCase(bench);
    if (settings.wanted("growth")) bench::growthCase(bench);
    if (settings.wanted("startup")) bench::startUpCase(bench);
    if (settings.wanted("wayland")) bench::swayCase(bench);
    // The extra test on `cases` keeps this case and the next two out of a run without any --case:
    // they need options that a plain run does not require.
    if (!settings.cases.empty() && settings.wanted("gnome")) bench::gnomeCase(bench);
    if (!settings.cases.empty() && settings.wanted("portal")) bench::portalCase(bench);
    if (!settings.cases.empty() && settings.wanted("kwin")) bench::kwinCase(bench);
    report.printTable();
    // Report::row notes a failure only for a value that starts with "FAILED", so a missed target,
    // shown as "**no**", does not by itself change the exit status.
    return report.anyFailure() ? 1 : 0;
  } catch (const std::exception& e) {
    // The final table is lost on this path, but the rows measured so far have already been printed
    // by Report::row.
    bench::die(e.what());
  }
}
