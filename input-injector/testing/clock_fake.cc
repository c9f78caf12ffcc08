#include "core/clock.h"
#include "testing/clock_fake.h"

namespace injector {

FakeClock fakeClock;

double wallClock() {
  if (!fakeClock.script.empty()) {
    fakeClock.now = fakeClock.script.front();
    fakeClock.script.pop_front();
  }
  return fakeClock.now;
}

}  // namespace injector
