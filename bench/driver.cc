// The benchmark driver behind bench/run. It writes the input files, runs
// every subject several times, listens on the X display to check that every
// event arrived, and prints one table of medians with ratios taken from the
// same run.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

// ---- settings --------------------------------------------------------------

struct Settings {
  std::string injector, trace, ref, naive, xdotool = "xdotool", work = "/tmp";
  // The Wayland case: the compositor's runtime directory and socket, our
  // reference client and the listening client.
  std::string waylandDir, waylandSocket, waylandRef, observer;
  bool quick = false;
  std::vector<std::string> cases;  // empty: all
  int runs = 5;
};

Settings settings;

bool wanted(const char* name) {
  return settings.cases.empty() ||
         std::find(settings.cases.begin(), settings.cases.end(), name) != settings.cases.end();
}

// ---- processes -------------------------------------------------------------

struct Outcome {
  double seconds = 0;
  int status = -1;  // exit status, or -1 when it did not exit normally
};

// Which server the child sees: the X display, none (as on a machine without
// one), or the bench's Wayland compositor and no X display. X subjects never
// see a compositor, which the product would pick first.
enum class DisplayUse { inherit, none, wayland };

// Starts argv with stdin from `in` and stdout to `out` (file descriptors,
// or -1 for /dev/null). The child does not inherit the X connection.
pid_t spawn(const std::vector<std::string>& argv, int in, int out, DisplayUse display) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(in >= 0 ? in : null, 0);
    dup2(out >= 0 ? out : null, 1);
    if (display != DisplayUse::inherit) unsetenv("DISPLAY");
    if (display == DisplayUse::wayland) {
      setenv("WAYLAND_DISPLAY", settings.waylandSocket.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", settings.waylandDir.c_str(), 1);
    } else {
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("XDG_RUNTIME_DIR");
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

Outcome finish(pid_t pid, Clock::time_point start) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) die("waitpid failed");
  }
  Outcome outcome;
  outcome.seconds = secondsSince(start);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

int openInput(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("cannot open " + path);
  return fd;
}

// Runs argv on the file `input` to the end, output to /dev/null.
Outcome runOnFile(const std::vector<std::string>& argv, const std::string& input,
                  DisplayUse display = DisplayUse::inherit) {
  int in = openInput(input);
  auto start = Clock::now();
  pid_t pid = spawn(argv, in, -1, display);
  close(in);
  Outcome outcome = finish(pid, start);
  if (outcome.status != 0) die(argv[0] + " exited with status " + std::to_string(outcome.status));
  return outcome;
}

// ---- statistics and the table ---------------------------------------------

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(std::ceil(p / 100 * values.size()));
  return values[std::min(values.size() - 1, at == 0 ? 0 : at - 1)];
}

struct Row {
  std::string test, subject, value, ratio, target, met;
};

std::vector<Row> table;
// A subject that lost events or failed to run: the run then exits with 1.
// A missed target does not: figures are reported, not enforced.
bool anyFailure = false;

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Three or four significant digits: 6.2 k, 10 k, 311.7 k, 1 M.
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

void row(Row r) {
  if (r.value.starts_with("FAILED")) anyFailure = true;
  std::printf("  %-28s %-34s %14s %22s %s\n", r.test.c_str(), r.subject.c_str(), r.value.c_str(),
              r.ratio.c_str(), r.met.c_str());
  std::fflush(stdout);
  table.push_back(std::move(r));
}

std::string verdict(bool met) { return met ? "yes" : "**no**"; }

void printTable() {
  std::printf("\n| Case | Subject | Median | Ratio | Target | Met |\n|---|---|---|---|---|---|\n");
  for (const Row& r : table)
    std::printf("| %s | %s | %s | %s | %s | %s |\n", r.test.c_str(), r.subject.c_str(),
                r.value.c_str(), r.ratio.c_str(), r.target.c_str(), r.met.c_str());
}

// ---- input files -----------------------------------------------------------

std::string workFile(const std::string& name) { return settings.work + "/" + name; }

// The n-th position of a move stream. Consecutive positions always differ,
// so that every move is a motion that X reports.
int moveX(long i) { return static_cast<int>(100 + i % 1000); }
int moveY(long i) { return static_cast<int>(100 + i / 1000 % 800); }

void writeMoves(const std::string& path, long count, const char* form) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) die("cannot write " + path);
  for (long i = 0; i < count; ++i) std::fprintf(file, form, moveX(i), moveY(i));
  std::fclose(file);
}

// A stream of every kind of line: moves, presses, releases, keys, wheels,
// blank and bad lines, in a fixed pseudo-random order. Each press is followed
// by the release of its button, and keys avoid the modifiers, so the stream
// leaves nothing held.
void writeMixed(const std::string& path, long count) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) die("cannot write " + path);
  std::mt19937 random(6);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const char* kBad[] = {"m 10 20", "MOVE 1 2", "M\t1 2", "X 1 2 3", "D 0 5", "K",
                               "W", "U x 1 2", "K 1e3 1", "M1 2"};
  bool pressed = false;
  int button = 0;
  for (long i = 0; i < count; ++i) {
    int kind = pick(100);
    int x = pick(1920), y = pick(1080);
    if (kind < 40) {
      if (pick(4) == 0)
        std::fprintf(file, "M %d.%d %d.%d\n", x, pick(100), y, pick(10));
      else
        std::fprintf(file, "M %d %d\n", x, y);
    } else if (kind < 60) {
      if (!pressed) button = pick(3);
      std::fprintf(file, "%c %d %d %d\n", pressed ? 'U' : 'D', button, x, y);
      pressed = !pressed;
    } else if (kind < 75) {
      std::fprintf(file, "K %d %d\n", pick(50), pick(2));
    } else if (kind < 85) {
      std::fprintf(file, "W %d\n", pick(61) - 30);
    } else if (kind < 90) {
      std::fputs(pick(2) ? "\n" : "   \n", file);
    } else {
      std::fprintf(file, "%s\n", kBad[pick(10)]);
    }
  }
  std::fclose(file);
}

// One line of `bytes` bytes: spaces, or "M 1 " and then digits.
void writeLongLine(const std::string& path, long bytes, bool digits) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) die("cannot write " + path);
  std::string chunk(1 << 20, digits ? '7' : ' ');
  long left = bytes;
  if (digits) {
    std::fputs("M 1 ", file);
    left -= 4;
  }
  while (left > 0) {
    long n = std::min<long>(left, static_cast<long>(chunk.size()));
    std::fwrite(chunk.data(), 1, static_cast<std::size_t>(n), file);
    left -= n;
  }
  std::fputc('\n', file);
  std::fclose(file);
}

// ---- the X listener ----------------------------------------------------------

// A client of its own on the display that sees every pointer motion.
struct Listener {
  ::Display* display = nullptr;
  Window root = 0;

  void open() {
    display = XOpenDisplay(nullptr);
    if (!display) die("cannot open the X display");
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    root = DefaultRootWindow(display);
    XSelectInput(display, root, PointerMotionMask);
    XSync(display, False);
  }

  // Puts the pointer at (x, y) and forgets every event so far.
  void reset(int x, int y) {
    XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
    XSync(display, False);
    drain();
  }

  void drain() {
    XEvent event;
    while (XPending(display)) XNextEvent(display, &event);
  }

  std::pair<int, int> pointer() {
    Window rootReturn, child;
    int x = 0, y = 0, wx, wy;
    unsigned mask;
    XQueryPointer(display, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
  }
};

Listener listener;

struct Delivery {
  double seconds = 0;  // from the start until the process ended and the last event came
  long motions = 0;
  int lastX = -1, lastY = -1;
  int status = -1;
  bool complete = false;
};

// Runs argv on `input` until it has ended and `expected` motions have come,
// or two seconds have passed without news after it ended. `drain` takes
// every motion the listener already has into the delivery, without
// waiting, and returns whether it found any; `listenFd` becomes readable
// when more arrive. `seconds` runs from the start until the process ended
// and the last motion came.
template <class Drain>
Delivery runCounting(const std::vector<std::string>& argv, const std::string& input, long expected,
                     DisplayUse use, int listenFd, Drain drain) {
  int in = openInput(input);
  Delivery delivery;
  auto start = Clock::now();
  pid_t pid = spawn(argv, in, -1, use);
  close(in);
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) die("pidfd_open failed");
  bool exited = false;
  auto lastNews = Clock::now();
  auto finishedAt = start;
  while (true) {
    if (drain(delivery)) lastNews = Clock::now();
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
    poll(fds, exited ? 1 : 2, 100);
    if (!exited && (fds[1].revents & POLLIN)) {
      Outcome outcome = finish(pid, start);
      delivery.status = outcome.status;
      exited = true;
      finishedAt = Clock::now();
      lastNews = std::max(lastNews, finishedAt);
    }
    if (drain(delivery)) lastNews = Clock::now();
    if (exited && delivery.motions >= expected) break;
    if (exited && secondsSince(lastNews) > 2) break;
  }
  close(pidfd);
  delivery.seconds = std::chrono::duration<double>(std::max(lastNews, finishedAt) - start).count();
  return delivery;
}

// The X display's motions, as the listening client sees them.
Delivery deliver(const std::vector<std::string>& argv, const std::string& input, long expected,
                 int finalX, int finalY) {
  listener.reset(0, 0);
  Delivery delivery = runCounting(argv, input, expected, DisplayUse::inherit,
                                  ConnectionNumber(listener.display), [](Delivery& d) {
                                    bool any = false;
                                    while (XPending(listener.display)) {
                                      XEvent event;
                                      XNextEvent(listener.display, &event);
                                      if (event.type != MotionNotify) continue;
                                      ++d.motions;
                                      d.lastX = event.xmotion.x_root;
                                      d.lastY = event.xmotion.y_root;
                                      any = true;
                                    }
                                    return any;
                                  });
  auto [x, y] = listener.pointer();
  delivery.complete = delivery.status == 0 && delivery.motions == expected &&
                      delivery.lastX == finalX && delivery.lastY == finalY && x == finalX &&
                      y == finalY;
  return delivery;
}

// Why a throughput run does not count, for the subject's row.
std::string failureText(const Delivery& d, long moves) {
  return "FAILED: " + std::to_string(d.motions) + " of " + std::to_string(moves) + " motions, last at (" +
         std::to_string(d.lastX) + "," + std::to_string(d.lastY) + "), status " + std::to_string(d.status);
}

// One row per subject: its median rate, or why it failed. Returns the
// medians by subject name.
template <class Subjects>
std::map<std::string, double> rateRows(const std::string& label, const Subjects& subjects,
                                       std::map<std::string, std::vector<double>>& rates,
                                       std::map<std::string, std::string>& failures) {
  std::map<std::string, double> rate;
  for (const auto& subject : subjects) {
    if (failures.count(subject.name)) {
      row({label, subject.name, failures[subject.name], "", "", ""});
      continue;
    }
    rate[subject.name] = median(rates[subject.name]);
    row({label, subject.name, formatCount(rate[subject.name]) + " moves/s", "", "", ""});
  }
  return rate;
}

// ---- the cases -------------------------------------------------------------

void xtestThroughput() {
  long moves = settings.quick ? 10000 : 100000;
  std::string path = workFile("moves.txt"), script = workFile("moves.xdotool");
  writeMoves(path, moves, "M %d %d\n");
  writeMoves(script, moves, "mousemove %d %d\n");
  int finalX = moveX(moves - 1), finalY = moveY(moves - 1);
  std::string label = "1. XTest, " + formatCount(static_cast<double>(moves)) + " moves";

  struct Subject {
    const char* name;
    std::vector<std::string> argv;
    std::string input;
    int runs;
  };
  std::vector<Subject> subjects = {
      {"input-injector", {settings.injector}, path, settings.runs},
      {"reference, flush per event", {settings.ref, "each"}, path, settings.runs},
      {"reference, one flush at the end", {settings.ref, "end"}, path, settings.runs},
      {"xdotool -", {settings.xdotool, "-"}, script, settings.quick ? 1 : 3},
  };
  // Runs are interleaved, so that a slow moment of the machine hits every
  // subject alike.
  std::map<std::string, std::vector<double>> rates;
  std::map<std::string, std::string> failures;
  int mostRuns = 0;
  for (const Subject& subject : subjects) mostRuns = std::max(mostRuns, subject.runs);
  for (int run = 0; run < mostRuns; ++run) {
    for (const Subject& subject : subjects) {
      if (run >= subject.runs || failures.count(subject.name)) continue;
      Delivery d = deliver(subject.argv, subject.input, moves, finalX, finalY);
      if (!d.complete) {
        failures[subject.name] = failureText(d, moves);
        continue;
      }
      rates[subject.name].push_back(static_cast<double>(moves) / d.seconds);
    }
  }
  std::map<std::string, double> rate = rateRows(label, subjects, rates, failures);
  auto ratio = [&](const char* base, double target, const std::string& targetText) {
    if (!rate.count("input-injector") || !rate.count(base)) return;
    double r = rate["input-injector"] / rate[base];
    row({label, std::string("input-injector vs ") + base, "", format("%.2f×", r), targetText,
         target > 0 ? verdict(r >= target) : ""});
  };
  ratio("reference, flush per event", 1.0, "≥ 1.0×");
  ratio("reference, one flush at the end", 0, "(the server's limit)");
  ratio("xdotool -", 50.0, "≥ 50×");
}

void coreThroughput() {
  long lines = settings.quick ? 100000 : 1000000;
  std::string path = workFile("mixed.txt");
  writeMixed(path, lines);
  std::string label = "2. Core, " + formatCount(static_cast<double>(lines)) + " mixed lines";
  struct Subject {
    const char* name;
    std::vector<std::string> argv;
  };
  std::vector<Subject> subjects = {
      {"input-injector, no display", {settings.injector}},
      {"input-injector-trace > /dev/null", {settings.trace}},
      {"cat", {"cat"}},
      {"naive C reference", {settings.naive}},
  };
  runOnFile({"cat"}, path);  // into the page cache
  std::map<std::string, double> time;
  for (int run = 0; run < settings.runs; ++run) {
    // Interleaved, so that a slow moment of the machine hits every subject.
    for (const Subject& subject : subjects) {
      Outcome outcome = runOnFile(subject.argv, path, DisplayUse::none);
      time[std::string(subject.name) + "#" + std::to_string(run)] = outcome.seconds;
    }
  }
  std::map<std::string, double> medians;
  for (const Subject& subject : subjects) {
    std::vector<double> times;
    for (int run = 0; run < settings.runs; ++run)
      times.push_back(time[std::string(subject.name) + "#" + std::to_string(run)]);
    medians[subject.name] = median(times);
    double perLine = medians[subject.name] / static_cast<double>(lines) * 1e9;
    row({label, subject.name, formatSeconds(medians[subject.name]) + format(" (%.0f ns/line)", perLine),
         "", "", ""});
  }
  double naive = medians["naive C reference"];
  double r = medians["input-injector, no display"] / naive;
  row({label, "input-injector vs naive C (time)", "", format("%.2f×", r), "≤ 1.0× (≈ 0.5× in reach)",
       verdict(r <= 1.0)});
  row({label, "input-injector-trace vs naive C (time)", "",
       format("%.2f×", medians["input-injector-trace > /dev/null"] / naive), "", ""});
  row({label, "cat vs naive C (time)", "", format("%.2f×", medians["cat"] / naive), "", ""});
}

// A subject of the latency case, fed through a pipe like a host feeds it.
struct Driven {
  std::string name;
  std::vector<std::string> argv;
  pid_t pid = -1;
  int input = -1;
  Clock::time_point start;
  std::vector<double> times;
  bool lost = false;
};

// Waits until the display reports a motion to (x, y); false after two
// seconds without it.
bool awaitMotion(int x, int y) {
  while (true) {
    if (!XPending(listener.display)) {
      pollfd fd = {ConnectionNumber(listener.display), POLLIN, 0};
      if (poll(&fd, 1, 2000) == 0) return false;
      continue;
    }
    XEvent event;
    XNextEvent(listener.display, &event);
    if (event.type == MotionNotify && event.xmotion.x_root == x && event.xmotion.y_root == y)
      return true;
  }
}

// Line-to-event latency: each subject gets a line, then its motion is
// awaited, `count` times. The subjects take turns line by line, so that the
// machine's moods fall on both alike. Every line moves the pointer somewhere
// new. The first subject is input-injector, the second the reference.
template <class AwaitMotion>
void measureLatency(const std::string& label, std::vector<Driven>& subjects, int count, DisplayUse use,
                    AwaitMotion awaitMotion) {
  for (Driven& subject : subjects) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) die("pipe failed");
    subject.start = Clock::now();
    subject.pid = spawn(subject.argv, fds[0], -1, use);
    close(fds[0]);
    subject.input = fds[1];
  }
  long sent = 0;
  for (int i = 0; i < count; ++i) {
    for (Driven& subject : subjects) {
      if (subject.lost) continue;
      int x = static_cast<int>(200 + sent % 500), y = static_cast<int>(300 + sent % 2);
      ++sent;
      char line[32];
      int length = std::snprintf(line, sizeof line, "M %d %d\n", x, y);
      auto before = Clock::now();
      if (write(subject.input, line, static_cast<std::size_t>(length)) != length) die("write failed");
      if (awaitMotion(x, y))
        subject.times.push_back(secondsSince(before));
      else
        subject.lost = true;
    }
  }
  std::map<std::string, double> p99;
  for (Driven& subject : subjects) {
    close(subject.input);
    finish(subject.pid, subject.start);
    if (subject.lost) {
      row({label, subject.name, "FAILED: a motion never arrived", "", "", ""});
      continue;
    }
    p99[subject.name] = percentile(subject.times, 99);
    row({label, subject.name,
         "p50 " + formatSeconds(percentile(subject.times, 50)) + ", p99 " + formatSeconds(p99[subject.name]),
         "", "", ""});
  }
  if (p99.size() == 2) {
    double r = p99[subjects[0].name] / p99[subjects[1].name];
    row({label, "input-injector vs reference (p99)", "", format("%.2f×", r), "≤ 1.2×", verdict(r <= 1.2)});
  }
}

void latency() {
  int count = settings.quick ? 1000 : 10000;
  std::string label = "3. Latency, " + formatCount(count) + " round trips";
  std::vector<Driven> subjects(2);
  subjects[0].name = "input-injector";
  subjects[0].argv = {settings.injector};
  subjects[1].name = "reference, from a pipe";
  subjects[1].argv = {settings.ref, "each"};
  listener.reset(0, 0);
  measureLatency(label, subjects, count, DisplayUse::inherit, awaitMotion);
}

// The time and peak RSS (KiB) of argv on `input`, without a display. The
// peak comes from /usr/bin/time: a child's ru_maxrss starts from the pages
// of the process that forked it, and the driver's own are not small.
std::pair<double, double> measurePeak(const std::vector<std::string>& argv, const std::string& input) {
  std::string report = workFile("peak.txt");
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
  timed.insert(timed.end(), argv.begin(), argv.end());
  Outcome outcome = runOnFile(timed, input, DisplayUse::none);
  FILE* file = std::fopen(report.c_str(), "r");
  double kib = 0;
  if (!file || std::fscanf(file, "%lf", &kib) != 1) die("no report from /usr/bin/time");
  std::fclose(file);
  return {outcome.seconds, kib};
}

// Medians of peak RSS closer than this are the same figure: the peak of one
// program on one input varies from run to run with where the loader and the
// kernel place things.
constexpr double kRssNoiseKiB = 128;

void growth() {
  long small = settings.quick ? 100000 : 1000000;
  long large = small * 10;
  std::string label = "4. Growth";
  auto peak = [&](const std::string& path, int runs) {
    std::vector<double> peaks, times;
    for (int run = 0; run < runs; ++run) {
      auto [seconds, kib] = measurePeak({settings.injector}, path);
      peaks.push_back(kib);
      times.push_back(seconds);
    }
    return std::pair{median(peaks), median(times)};
  };
  std::string smallPath = workFile("mixed-small.txt"), largePath = workFile("mixed-large.txt");
  writeMixed(smallPath, small);
  writeMixed(largePath, large);
  // The peak of one input varies by up to about 200 KiB from run to run,
  // so the stream figures are medians of more runs than the others.
  int rssRuns = std::max(9, settings.runs);
  // What any process costs: a program that does nothing.
  std::vector<double> floor;
  for (int run = 0; run < rssRuns; ++run) floor.push_back(measurePeak({"true"}, smallPath).second);
  row({label, "true (the floor of any process)", formatKiB(median(floor)) + " peak RSS", "", "", ""});
  auto [smallPeak, smallTime] = peak(smallPath, rssRuns);
  auto [largePeak, largeTime] = peak(largePath, rssRuns);
  std::remove(largePath.c_str());
  row({label, "input-injector, " + formatCount(static_cast<double>(small)) + " mixed lines",
       formatKiB(smallPeak) + " peak RSS", "", "", ""});
  row({label, "input-injector, " + formatCount(static_cast<double>(large)) + " mixed lines",
       formatKiB(largePeak) + " peak RSS", format("%+.0f KiB", largePeak - smallPeak),
       "≤ 4 MiB, = the smaller", verdict(largePeak <= 4096 && largePeak <= smallPeak + kRssNoiseKiB)});

  long shortLine = settings.quick ? 1000000 : 10000000;
  long longLine = shortLine * 10;
  for (bool digits : {false, true}) {
    const char* kind = digits ? "digits (M 1 ddd…)" : "spaces";
    std::string a = workFile("line-short.txt"), b = workFile("line-long.txt");
    writeLongLine(a, shortLine, digits);
    writeLongLine(b, longLine, digits);
    runOnFile({"cat"}, a);
    runOnFile({"cat"}, b);
    auto [peakA, timeA] = peak(a, settings.runs);
    auto [peakB, timeB] = peak(b, settings.runs);
    std::remove(a.c_str());
    std::remove(b.c_str());
    std::string sizeA = format("%.0f MB", static_cast<double>(shortLine) / 1e6);
    std::string sizeB = format("%.0f MB", static_cast<double>(longLine) / 1e6);
    row({label, std::string("one line of ") + kind + ", " + sizeA,
         formatSeconds(timeA) + ", " + formatKiB(peakA), "", "", ""});
    double timeRatio = timeB / timeA, peakRatio = peakB / peakA;
    row({label, std::string("one line of ") + kind + ", " + sizeB,
         formatSeconds(timeB) + ", " + formatKiB(peakB),
         format("time %.1f×, ", timeRatio) + format("RSS %.1f×", peakRatio),
         "linear (≈ 10×, not more)", verdict(timeRatio <= 13 && peakRatio <= 13)});
  }
}

// The whole process on a file of one "M 1 1" line, each subject in turn, so
// that the machine's moods fall on all alike; the first two are compared.
struct StartUpSubject {
  const char* name;
  std::vector<std::string> argv;
  DisplayUse display;
};

void startUpRows(const std::string& label, const std::vector<StartUpSubject>& subjects, double target) {
  int runs = settings.quick ? 20 : 200;
  std::string path = workFile("one-move.txt");
  FILE* file = std::fopen(path.c_str(), "w");
  std::fputs("M 1 1\n", file);
  std::fclose(file);
  std::map<std::string, std::vector<double>> times;
  for (int run = 0; run < runs; ++run)
    for (const StartUpSubject& subject : subjects)
      times[subject.name].push_back(runOnFile(subject.argv, path, subject.display).seconds);
  for (const StartUpSubject& subject : subjects)
    row({label, subject.name, formatSeconds(median(times[subject.name])) + " whole process", "", "",
         ""});
  double r = median(times[subjects[0].name]) / median(times[subjects[1].name]);
  row({label, std::string(subjects[0].name) + " vs " + subjects[1].name + " (time)", "", format("%.2f×", r),
       format("≤ %.1f×", target), verdict(r <= target)});
}

void startUp() {
  // Without a display, the program shows what loading and starting it costs
  // apart from the X connection.
  startUpRows("5. Start-up, one M 1 1",
              {
                  {"input-injector", {settings.injector}, DisplayUse::inherit},
                  {"reference", {settings.ref, "each"}, DisplayUse::inherit},
                  {"input-injector, no display", {settings.injector}, DisplayUse::none},
              },
              1.2);
}

// ---- the Wayland case --------------------------------------------------------

// The size of the bench compositor's one output, which bench/run sets.
constexpr int kWaylandWidth = 1920, kWaylandHeight = 1080;

// The observer client (wayland_observer), fullscreen on the compositor: it
// prints a line for every event its window receives.
struct WaylandListener {
  pid_t pid = -1;
  int out = -1;
  std::string buffer;

  void open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) die("pipe failed");
    int keep[2];
    if (pipe2(keep, O_CLOEXEC) != 0) die("pipe failed");
    // Its input stays open until the driver ends: then it ends too.
    pid = spawn({settings.observer}, keep[0], fds[1], DisplayUse::wayland);
    close(keep[0]);
    close(fds[1]);
    out = fds[0];
    auto line = next(30000);
    if (!line || !line->starts_with("ready ")) die("the Wayland listener drew no window");
  }

  // The next line, or nothing after `timeoutMs` without one.
  std::optional<std::string> next(int timeoutMs) {
    for (;;) {
      std::size_t newline = buffer.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffer.substr(0, newline);
        buffer.erase(0, newline + 1);
        return line;
      }
      pollfd ready{out, POLLIN, 0};
      if (poll(&ready, 1, timeoutMs) <= 0) return std::nullopt;
      char chunk[65536];
      ssize_t got = read(out, chunk, sizeof chunk);
      if (got <= 0) die("the Wayland listener ended");
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Waits for a motion to (x, y); false after two seconds without it.
  bool awaitMotion(int x, int y) {
    std::string wanted = "motion " + std::to_string(x) + " " + std::to_string(y);
    while (auto line = next(2000))
      if (*line == wanted) return true;
    return false;
  }
};

WaylandListener waylandListener;

// A product that stays connected for the whole case, so that the seat keeps
// a pointer and the listener's pointer object lives from run to run: a seat
// without devices gives a client its pointer only after they appear, and
// the first events of each run would be lost.
struct Keeper {
  pid_t pid = -1;
  int input = -1;

  void start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) die("pipe failed");
    pid = spawn({settings.injector}, fds[0], -1, DisplayUse::wayland);
    close(fds[0]);
    input = fds[1];
    for (int probe = 0; probe < 300; ++probe) {
      moveTo(probe % 2, probe % 2);
      while (auto line = waylandListener.next(100))
        if (line->starts_with("motion ")) return;
    }
    die("no probe move reached the Wayland listener");
  }

  void moveTo(int x, int y) {
    char line[32];
    int length = std::snprintf(line, sizeof line, "M %d %d\n", x, y);
    if (write(input, line, static_cast<std::size_t>(length)) != length) die("write failed");
  }

  // Puts the pointer at (0, 0) and forgets every event so far.
  void reset() {
    moveTo(1, 1);
    moveTo(0, 0);
    if (!waylandListener.awaitMotion(0, 0)) die("the keeper's move never arrived");
    while (waylandListener.next(50)) {
    }
  }
};

Keeper keeper;

// The compositor's motions, as the observer in its fullscreen window sees
// them.
// Unless `everyMotion`, the compositor may merge motions (mutter merges
// those queued in one frame, as it does a mouse's): then only the last one
// must arrive.
Delivery deliverWayland(const std::vector<std::string>& argv, const std::string& input, long expected,
                        int finalX, int finalY, bool everyMotion = true) {
  keeper.reset();
  std::string last;
  Delivery delivery = runCounting(argv, input, expected, DisplayUse::wayland, waylandListener.out,
                                  [&last](Delivery& d) {
                                    bool any = false;
                                    while (auto line = waylandListener.next(0)) {
                                      if (!line->starts_with("motion ")) continue;
                                      ++d.motions;
                                      last = *line;
                                      any = true;
                                    }
                                    return any;
                                  });
  std::sscanf(last.c_str(), "motion %d %d", &delivery.lastX, &delivery.lastY);
  delivery.complete = delivery.status == 0 && (delivery.motions == expected || !everyMotion) &&
                      delivery.lastX == finalX && delivery.lastY == finalY;
  return delivery;
}

// What differs between the Wayland cases: the compositor's name, the
// yardstick and the throughput the product must reach against it, and the
// numbers of the table's rows.
struct WaylandFlavour {
  std::string title;
  std::string refName;
  std::vector<std::string> refArgv;
  double target;
  int number;
  int runs;
  // Whether each move must reach the listener as a motion of its own.
  bool everyMotion;
};

void waylandCase(const WaylandFlavour& flavour) {
  waylandListener.open();
  keeper.start();
  // Throughput.
  long moves = settings.quick ? 10000 : 100000;
  std::string path = workFile("wayland-moves.txt");
  writeMoves(path, moves, "M %d %d\n");
  int finalX = moveX(moves - 1), finalY = moveY(moves - 1);
  std::string label = std::to_string(flavour.number) + ". " + flavour.title + ", " +
                      formatCount(static_cast<double>(moves)) + " moves";
  struct Subject {
    const char* name;
    std::vector<std::string> argv;
  };
  const Subject subjects[] = {
      {"input-injector", {settings.injector}},
      {flavour.refName.c_str(), flavour.refArgv},
  };
  std::map<std::string, std::vector<double>> rates;
  std::map<std::string, std::string> failures;
  std::map<std::string, long> fewestMotions;
  for (int run = 0; run < flavour.runs; ++run) {
    // Interleaved, so that a slow moment of the machine hits both alike.
    for (const Subject& subject : subjects) {
      if (failures.count(subject.name)) continue;
      Delivery d = deliverWayland(subject.argv, path, moves, finalX, finalY, flavour.everyMotion);
      if (!d.complete) {
        failures[subject.name] = failureText(d, moves);
        continue;
      }
      rates[subject.name].push_back(static_cast<double>(moves) / d.seconds);
      auto [at, fresh] = fewestMotions.try_emplace(subject.name, d.motions);
      if (!fresh) at->second = std::min(at->second, d.motions);
    }
  }
  std::map<std::string, double> rate = rateRows(label, subjects, rates, failures);
  if (!flavour.everyMotion)
    for (const auto& [name, motions] : fewestMotions)
      row({label, name + ", motions seen (fewest)",
           std::to_string(motions) + " of " + std::to_string(moves), "", "", ""});
  if (rate.size() == 2) {
    double r = rate["input-injector"] / rate[flavour.refName];
    row({label, "input-injector vs " + flavour.refName, "", format("%.2f×", r),
         format("≥ %.1f×", flavour.target), verdict(r >= flavour.target)});
  }

  // Latency: each line written, then its motion awaited at the listener.
  int count = settings.quick ? 1000 : 10000;
  std::string latencyLabel = std::to_string(flavour.number + 1) + ". " + flavour.title + " latency, " +
                             formatCount(count) + " round trips";
  keeper.reset();
  std::vector<Driven> driven(2);
  driven[0].name = "input-injector";
  driven[0].argv = {settings.injector};
  driven[1].name = "reference, from a pipe";
  driven[1].argv = flavour.refArgv;
  measureLatency(latencyLabel, driven, count, DisplayUse::wayland,
                 [](int x, int y) { return waylandListener.awaitMotion(x, y); });
  close(keeper.input);
  finish(keeper.pid, Clock::now());
}

// GNOME: the same Wayland measures against mutter, whose yardstick waits
// for the reply to every call, and the start-up of one move, which makes a
// remote desktop session.
void gnomeCase() {
  waylandCase({"GNOME (mutter)", "reference, reply per call", {settings.waylandRef, "Meta-0"}, 5.0, 8,
               std::min(settings.runs, 3), false});
  int runs = settings.quick ? 5 : 50;
  std::string path = workFile("one-move.txt");
  FILE* file = std::fopen(path.c_str(), "w");
  std::fputs("M 1 1\n", file);
  std::fclose(file);
  std::string label = "10. GNOME start-up, one M 1 1";
  std::map<std::string, std::vector<double>> times;
  for (int run = 0; run < runs; ++run) {
    times["input-injector"].push_back(runOnFile({settings.injector}, path, DisplayUse::wayland).seconds);
    times["reference"].push_back(
        runOnFile({settings.waylandRef, "Meta-0"}, path, DisplayUse::wayland).seconds);
  }
  for (const char* name : {"input-injector", "reference"})
    row({label, name, formatSeconds(median(times[name])) + " whole process", "", "", ""});
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) die("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--injector") settings.injector = value();
    else if (arg == "--trace") settings.trace = value();
    else if (arg == "--ref") settings.ref = value();
    else if (arg == "--naive") settings.naive = value();
    else if (arg == "--xdotool") settings.xdotool = value();
    else if (arg == "--work") settings.work = value();
    else if (arg == "--wayland-dir") settings.waylandDir = value();
    else if (arg == "--wayland-socket") settings.waylandSocket = value();
    else if (arg == "--wayland-ref") settings.waylandRef = value();
    else if (arg == "--observer") settings.observer = value();
    else if (arg == "--runs") settings.runs = std::atoi(value().c_str());
    else if (arg == "--quick") settings.quick = true;
    else if (arg == "--case") settings.cases.push_back(value());
    else if (arg == "--write-mixed") {
      // For profiling by hand: --write-mixed LINES PATH writes the stream.
      long lines = std::atol(value().c_str());
      writeMixed(value(), lines);
      return 0;
    }
    else die("unknown argument " + arg);
  }
  if (settings.quick) settings.runs = 1;
  if (settings.injector.empty() || settings.trace.empty() || settings.ref.empty() ||
      settings.naive.empty())
    die("usage: bench_driver --injector P --trace P --ref P --naive P [--xdotool P] [--work DIR] "
        "[--runs N] [--quick] [--case xtest|core|latency|growth|startup|wayland|gnome]... "
        "[--wayland-dir D --wayland-socket S --wayland-ref P --observer P]");
  signal(SIGPIPE, SIG_IGN);
  listener.open();
  std::printf("  %-28s %-34s %14s %22s\n", "case", "subject", "median", "ratio");
  if (wanted("xtest")) xtestThroughput();
  if (wanted("core")) coreThroughput();
  if (wanted("latency")) latency();
  if (wanted("growth")) growth();
  if (wanted("startup")) startUp();
  if (wanted("wayland")) {
    if (settings.waylandSocket.empty() || settings.waylandRef.empty() || settings.observer.empty())
      die("the wayland case needs --wayland-dir, --wayland-socket, --wayland-ref and --observer");
    std::vector<std::string> ref = {settings.waylandRef, std::to_string(kWaylandWidth),
                                    std::to_string(kWaylandHeight)};
    waylandCase({"Wayland (sway)", "reference, flush per event", ref, 1.0, 6, settings.runs, true});
    // Start-up: one move, with no key, so no keyboard.
    startUpRows("11. Wayland (sway) start-up, one M 1 1",
                {
                    {"input-injector", {settings.injector}, DisplayUse::wayland},
                    {"reference", ref, DisplayUse::wayland},
                },
                2.0);
  }
  if (!settings.cases.empty() && wanted("gnome")) {
    if (settings.waylandSocket.empty() || settings.waylandRef.empty() || settings.observer.empty())
      die("the gnome case needs --wayland-dir, --wayland-socket, --wayland-ref (gnome_ref) and --observer");
    gnomeCase();
  }
  printTable();
  return anyFailure ? 1 : 0;
}
