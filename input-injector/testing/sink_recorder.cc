/*
 * Answers the sink calls from one global Recorder: its settings decide what open and mayCreate
 * return, and posted events and counts gather there.
 */
#include "testing/recorder.h"
#include "standin/sink.h"

namespace sink {

Recorder recorder;

bool open() { return recorder.openSource; }

bool mayCreate() {
  ++recorder.createCalls;
  if (recorder.failCreation) return false;
  ++recorder.created;
  return true;
}

void post(const CGEvent& event) { recorder.posted.push_back(event); }
void release(const CGEvent&) { ++recorder.released; }
void flush() {
  ++recorder.flushes;
  if (recorder.onFlush) recorder.onFlush();
}
void finish() {}

}  // namespace sink
