// The Linux product's sink: hands every event to the backend chosen at
// start-up, or drops it when none connected.
#include "chooser/choose.h"
#include "standin/sink.h"

namespace sink {

namespace {

std::unique_ptr<backend::Backend> chosen;

}  // namespace

bool open() {
  chosen = backend::choose().backend;
  return chosen != nullptr;
}

bool mayCreate() { return true; }

void post(const CGEvent& event) {
  if (chosen) chosen->post(event);
}

void release(const CGEvent&) {}

void flush() {
  if (chosen) chosen->flush();
}

void finish() {
  if (chosen) chosen->finish();
}

}  // namespace sink
