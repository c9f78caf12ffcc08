// Where the stand-in's events go. Exactly one sink is linked into each
// executable: the recorder (tests, testing/sink_recorder.cc), the trace
// printer (input-injector-trace, trace/sink_trace.cc), the backend chosen at
// start-up (the Linux input-injector, chooser/sink_chosen.cc), SendInput
// (the Windows input-injector, windows/sink_sendinput.cc) or the discarding
// sink of the micro-benchmarks (bench/sink_discard.cc).
#pragma once

#include "standin/cg.h"

namespace sink {

// Called when the event source is created; false gives a null source.
bool open();
// Asked before each event is created; false makes the creation return null.
bool mayCreate();
// The event, complete, at the moment it is posted.
void post(const CGEvent& event);
// The event, just before the stand-in frees it.
void release(const CGEvent& event);
// The program is about to wait for input: whatever was posted must now
// reach its destination.
void flush();
// The input is over and the process is about to end, right after a flush:
// what was posted must now have been handled, not merely sent.
void finish();

}  // namespace sink
