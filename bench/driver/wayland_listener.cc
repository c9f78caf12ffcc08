/*
 * Reads the observer's output line by line and keeps a second product process moving the pointer
 * when a case needs it. The listener has to be ready before a Keeper is built, because the Keeper
 * proves its own connection by seeing a probe move come back through it.
 */
#include "wayland_listener.h"

#include <cstdio>

#include "report.h"
#include "subjects.h"

namespace bench {

namespace {

using process_testing::Stream;
using process_testing::toNull;

}  // namespace

WaylandListener::WaylandListener(const Settings& settings)
    : child_(settings.observer, launchOf(settings, {settings.observer}, DisplayUse::wayland, Stream{}, Stream{})) {
  // KWin tells the keyboard's focus and modifiers before the window is
  // drawn.
  auto line = next(30000);
  while (line && !line->starts_with("ready ")) line = next(30000);
  if (!line) die("the Wayland listener drew no window");
}

// Lines that do not match are consumed and lost to later readers. Each one also restarts the two
// seconds.
bool WaylandListener::awaitMotion(int x, int y) {
  std::string wanted = "motion " + std::to_string(x) + " " + std::to_string(y);
  while (auto line = next(2000))
    if (*line == wanted) return true;
  return false;
}

Keeper::Keeper(const Settings& settings, WaylandListener& listener)
    : listener_(listener),
      child_(settings.injector, launchOf(settings, {settings.injector}, DisplayUse::wayland, Stream{}, toNull())) {
  for (int probe = 0; probe < 300; ++probe) {
    // Alternates between (0, 0) and (1, 1), so that each probe really moves the pointer.
    moveTo(probe % 2, probe % 2);
    while (auto line = listener_.next(100))
      if (line->starts_with("motion ")) return;
  }
  die("no probe move reached the Wayland listener");
}

void Keeper::moveTo(int x, int y) {
  char line[32];
  std::snprintf(line, sizeof line, "M %d %d\n", x, y);
  child_.write(line);
}

void Keeper::reset() {
  // The pointer may already be at (0, 0), where a move could produce no event to wait for; going
  // to (1, 1) first makes the second move a real one.
  moveTo(1, 1);
  moveTo(0, 0);
  if (!listener_.awaitMotion(0, 0)) die("the keeper's move never arrived");
  // Reads on until 50 ms pass without a line, so stragglers do not leak into the next run.
  while (listener_.next(50)) {
  }
}

}  // namespace bench
