#include <new>

#include "core/loop.h"
#include "core/platform.h"

// Arguments and environment are not read: the command stream is everything.
// Memory that runs out (a limit on the address space, a word of hundreds of
// megabytes) ends the program at once and in silence, with status 1: no
// event is posted after it, and nothing is printed, as the runtime would.
int main() {
  platform::holdStandardStreams();
  try {
    return injector::runCommandStream(0);
  } catch (const std::bad_alloc&) {
    return 1;
  }
}
