// The wall clock that click counting reads. Linked from clock_system.cc in
// the executables and from a scripted fake in the tests.
#pragma once

namespace injector {

// Seconds since the epoch, with sub-second resolution. Wall time, not
// monotonic: a clock set back gives a negative interval.
double wallClock();

}  // namespace injector
