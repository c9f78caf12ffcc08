// A sink for the micro-benchmarks: takes every event and keeps nothing, so
// that dispatch is measured without any backend behind it.
#include "standin/sink.h"

namespace sink {

bool open() { return true; }
bool mayCreate() { return true; }
void post(const CGEvent&) {}
void release(const CGEvent&) {}
void flush() {}
void finish() {}

}  // namespace sink
