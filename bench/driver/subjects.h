// Runs the subjects of the cases on the process rig: which server each one
// sees, its input, its time, and the motions a listener counts while it
// runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings.h"
#include "testing/process.h"

namespace bench {

// Which server the child sees: the X display, the X display that resets,
// none (as on a machine without one), or the bench's Wayland compositor and
// no X display. X subjects never see a compositor, which the product would
// pick first.
enum class DisplayUse { inherit, resetting, none, wayland };

// How the rig starts argv (its first word the program) for this use, with
// these standard input and output; its errors go where the driver's go.
process_testing::Launch launchOf(const Settings& settings, const std::vector<std::string>& argv,
                                 DisplayUse display, process_testing::Stream in,
                                 process_testing::Stream out);

// Runs argv on the file `input` to the end, output to /dev/null, and
// returns its time from start to end; dies unless it exits with 0.
double runOnFile(const Settings& settings, const std::vector<std::string>& argv, const std::string& input,
                 DisplayUse display = DisplayUse::inherit);

// The same run's wall time and CPU time (user and system), in seconds.
struct Timing {
  double seconds = 0;
  double cpuSeconds = 0;
};
Timing timeOnFile(const Settings& settings, const std::vector<std::string>& argv, const std::string& input,
                  DisplayUse display);

struct Delivery {
  double seconds = 0;  // from the start until the process ended and the last event came
  long motions = 0;
  int lastX = -1, lastY = -1;
  int status = -1;
  bool complete = false;
};

// Takes every motion a listener already has into the delivery, without
// waiting; returns whether it found any.
using Drain = std::function<bool(Delivery&)>;

// Runs argv on `input` until it has ended and `expected` motions have come,
// or two seconds have passed without news after it ended. `listenFd`
// becomes readable when more motions arrive for `drain`. `seconds` runs
// from the start until the process ended and the last motion came.
Delivery runCounting(const Settings& settings, const std::vector<std::string>& argv, const std::string& input,
                     long expected, DisplayUse display, int listenFd, const Drain& drain);

// Why a throughput run does not count, for the subject's row.
std::string failureText(const Delivery& d, long moves);

}  // namespace bench
