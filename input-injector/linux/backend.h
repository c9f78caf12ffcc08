// The Linux product posts through one of several backends, each in a folder
// of its own (x11/ today). choose() tries them in a fixed order once, at
// start-up, and the first that connects takes every event of the run.
#pragma once

#include <memory>
#include <string>

#include "cg.h"

namespace backend {

// A connected way of posting. None of its calls prints, throws or ends the
// process: a connection that fails later drops the events after it.
class Backend {
 public:
  virtual ~Backend() = default;
  // The event, complete, at the moment the program posts it.
  virtual void post(const CGEvent& event) = 0;
  // The program is about to wait for input: what was posted must be sent.
  virtual void flush() = 0;
  // The input is over: what was posted must have been handled, not merely
  // sent. Comes right after a flush.
  virtual void finish() = 0;
};

// What trying one backend found, in words for input-injector-check.
struct Attempt {
  // Null when it could not connect.
  std::unique_ptr<Backend> backend;
  // Connected: where events go, in one line ("x11 display :1, XTEST 2.2,
  // screen 1280x1024"). Not connected: why, and what to do.
  std::string text;
  // Whether the environment named or offered a server for this backend at
  // all; a failure without one is only "nothing configured".
  bool configured = false;
};

// One backend's way of connecting. Never prints; the client libraries read
// the environment (DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR) themselves.
using Connect = Attempt (*)();

}  // namespace backend
