// Line-to-event latency, which the X and Wayland latency cases share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "report.h"
#include "subjects.h"

namespace bench {

// A subject of a latency case, fed through a pipe like a host feeds it.
struct Driven {
  std::string name;
  std::vector<std::string> argv;
};

// Each subject gets a line, then its motion is awaited, `count` times. The
// subjects take turns line by line, so that the machine's moods fall on
// both alike. Every line moves the pointer somewhere new. The first subject
// is input-injector, the second the reference; a row for each, and their
// ratio.
void measureLatency(const Settings& settings, Report& report, const std::string& label,
                    const std::vector<Driven>& subjects, int count, DisplayUse display,
                    const std::function<bool(int x, int y)>& awaitMotion);

}  // namespace bench
