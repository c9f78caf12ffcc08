// The scripted wall clock that tests link in place of the system's.
#pragma once

#include <deque>

namespace injector {

struct FakeClock {
  // Readings handed out one by one, oldest first.
  std::deque<double> script;
  // Returned, and kept, once the script runs out.
  double now = 1000.0;
};

extern FakeClock fakeClock;

}  // namespace injector
