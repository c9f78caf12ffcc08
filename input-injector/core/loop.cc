#include "core/loop.h"

#include "core/dispatch.h"
#include "core/event_services.h"
#include "core/key.h"
#include "core/line_reader.h"
#include "core/pointer.h"

namespace injector {

void startUp() {
  createSource();
  resetPointer();
  flags = 0;
}

int runCommandStream(int fd) {
  startUp();
  LineReader reader(fd);
  std::string_view line;
  while (reader.next(line)) handleLine(line);
  finishPosted();
  return 0;
}

}  // namespace injector
