// The Wayland cases' listener and the product that keeps the seat's pointer
// for them, on the compositor bench/run started.
#pragma once

#include <optional>
#include <string>

#include "settings.h"
#include "testing/process.h"

namespace bench {

// The observer client (wayland_observer), fullscreen on the compositor: it
// prints a line for every event its window receives.
class WaylandListener {
 public:
  // Starts it and waits until it has drawn its window; dies if it does not.
  // Its input stays open while it lives: when that closes, it ends.
  explicit WaylandListener(const Settings& settings);

  // The next line, or nothing after `timeoutMs` without one.
  std::optional<std::string> next(int timeoutMs) { return child_.readLine(timeoutMs); }
  // Waits for a motion to (x, y); false after two seconds without it.
  bool awaitMotion(int x, int y);
  // Readable when lines have come.
  int fd() const { return child_.outputFd(); }

 private:
  process_testing::Child child_;
};

// A product that stays connected for the whole case, so that the seat keeps
// a pointer and the listener's pointer object lives from run to run: a seat
// without devices gives a client its pointer only after they appear, and
// the first events of each run would be lost.
class Keeper {
 public:
  // Starts it and sends probe moves until the listener sees one.
  Keeper(const Settings& settings, WaylandListener& listener);

  // Puts the pointer at (0, 0) and forgets every event so far.
  void reset();
  // Closes its input and waits for its end.
  void finish() { child_.finish(); }

 private:
  void moveTo(int x, int y);

  WaylandListener& listener_;
  process_testing::Child child_;
};

}  // namespace bench
