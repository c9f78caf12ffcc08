// Prints each posted event on standard output. Lines are buffered and
// written out before the program waits for input, so a host sees a line's
// event before it sends the next line.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/platform.h"
#include "standin/sink.h"
#include "trace/trace.h"

namespace sink {

namespace {

std::string pending;
// Set once standard output refuses bytes; the rest is dropped, not retried.
bool outputGone = false;

// Above this, pending lines go out without waiting for the next flush, so
// the buffer stays small on long streams.
constexpr std::size_t kWriteAhead = 64 * 1024;

void writeAll() {
  std::size_t done = 0;
  while (!outputGone && done < pending.size()) {
    ssize_t wrote = write(1, pending.data() + done, pending.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      outputGone = true;
    }
  }
  pending.clear();
}

}  // namespace

// Line feeds only, as on every platform.
bool open() {
  platform::binaryMode(1);
  return true;
}
bool mayCreate() { return true; }

void post(const CGEvent& event) {
  formatTrace(event, pending);
  if (pending.size() >= kWriteAhead) writeAll();
}

void release(const CGEvent&) {}
void flush() { writeAll(); }
void finish() {}

}  // namespace sink
