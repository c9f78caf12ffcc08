#include "core/loop.h"
#include "core/platform.h"

// Arguments and environment are not read: the command stream is everything.
int main() {
  platform::holdStandardStreams();
  return injector::runCommandStream(0);
}
