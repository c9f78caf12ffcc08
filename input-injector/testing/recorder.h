// The test sink: keeps every posted event in a public log, counts creations
// and releases, and can make the source or the events fail to appear.
#pragma once

#include <functional>
#include <vector>

#include "standin/cg.h"

namespace sink {

struct Recorder {
  // Settings, read when the source or an event is created.
  bool openSource = true;
  bool failCreation = false;
  // Run at each flush, which the program makes before every read that may
  // block: a test can feed its input there, one piece per read.
  std::function<void()> onFlush;

  std::vector<CGEvent> posted;
  int createCalls = 0;  // every create call, failed ones included
  int created = 0;
  int released = 0;
  int flushes = 0;

  void reset() { *this = Recorder{}; }
};

extern Recorder recorder;

}  // namespace sink
