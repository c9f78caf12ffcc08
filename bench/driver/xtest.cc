// 1. XTest throughput: moves from a file through the product, the reference
// client flushing per event and once at the end, and xdotool, counted by
// the X listener.
#include "cases.h"
#include "inputs.h"
#include "throughput.h"

namespace bench {

namespace {

// The X display's motions, as the listening client sees them.
Delivery deliver(Bench& bench, const Mover& subject, long expected, int finalX, int finalY) {
  // Starts each run from the same point with an empty queue, so the count holds this subject's
  // motions alone.
  bench.x.reset(0, 0);
  Delivery delivery = runCounting(bench.settings, subject.argv, subject.input, expected, DisplayUse::inherit,
                                  bench.x.fd(), [&bench](Delivery& d) { return bench.x.takeMotions(d); });
  // Asks the server directly, as a check that does not depend on the events counted.
  auto [x, y] = bench.x.pointer();
  // One motion too few or too many makes the run incomplete, as does a wrong end point in either
  // the last event or the server's answer.
  delivery.complete = delivery.status == 0 && delivery.motions == expected && delivery.lastX == finalX &&
                      delivery.lastY == finalY && x == finalX && y == finalY;
  return delivery;
}

}  // namespace

// Compares the product with three other ways to post the same moves. Each subject is judged by its
// own median rate, and the ratios are worked out only after all runs are over.
void xtestCase(Bench& bench) {
  const Settings& s = bench.settings;
  long moves = s.quick ? 10000 : 100000;
  // xdotool reads its own command syntax, so it gets a second file with the same points in the
  // same order.
  std::string path = s.workFile("moves.txt"), script = s.workFile("moves.xdotool");
  writeMoves(path, moves, "M %d %d\n");
  writeMoves(script, moves, "mousemove %d %d\n");
  int finalX = moveX(moves - 1), finalY = moveY(moves - 1);
  std::string label = "1. XTest, " + formatCount(static_cast<double>(moves)) + " moves";

  // The run counts differ: xdotool has 3, or 1 in a quick run, and drops out of the later rounds
  // while the others go on.
  std::vector<Mover> subjects = {
      {"input-injector", {s.injector}, path, s.runs},
      {"reference, flush per event", {s.ref, "each"}, path, s.runs},
      {"reference, one flush at the end", {s.ref, "end"}, path, s.runs},
      {"xdotool -", {s.xdotool, "-"}, script, s.quick ? 1 : 3},
  };
  std::map<std::string, double> rate =
      measureThroughput(bench.report, label, subjects, moves, [&](const Mover& subject) {
        return deliver(bench, subject, moves, finalX, finalY);
      }).rate;
  auto ratio = [&](const char* base, double target, const std::string& targetText) {
    // A subject that failed has no rate, and its ratio row is left out; looking it up with []
    // would insert a 0 to divide by.
    if (!rate.count("input-injector") || !rate.count(base)) return;
    double r = rate["input-injector"] / rate[base];
    bench.report.row({label, std::string("input-injector vs ") + base, "", format("%.2f×", r), targetText,
                      target > 0 ? verdict(r >= target) : ""});
  };
  ratio("reference, flush per event", 1.0, "≥ 1.0×");
  // A target of 0 leaves the last column empty: this ratio is shown for comparison and cannot be
  // missed.
  ratio("reference, one flush at the end", 0, "(the server's limit)");
  ratio("xdotool -", 50.0, "≥ 50×");
}

}  // namespace bench
