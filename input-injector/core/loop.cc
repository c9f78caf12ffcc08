#include "core/loop.h"

#include "core/dispatch.h"
#include "core/event_services.h"
#include "core/line_reader.h"

namespace injector {

State startUp() {
  State state;
  state.source = createSource();
  return state;
}

int runCommandStream(int fd) {
  State state = startUp();
  LineReader reader(fd);
  std::string_view line;
  while (reader.next(line)) handleLine(state, line);
  finishPosted();
  return 0;
}

}  // namespace injector
