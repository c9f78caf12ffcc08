// A sink that drops every event: the product where no backend posts them.
#include "sink.h"

namespace sink {

bool open() { return true; }
bool mayCreate() { return true; }
void post(const CGEvent&) {}
void release(const CGEvent&) {}
void flush() {}

}  // namespace sink
