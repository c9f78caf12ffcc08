// One connection to an X server, made in a bound: the socket that reached
// the server (xconnect/answers.h) is the one the connection's setup and
// every later request go on, so that a server that resets when its last
// client leaves is never left by a probe. For the X backend and
// input-injector-text alike.
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <string>

#include "backend/deadline.h"
#include "backend/outcome.h"

namespace xconnect {

struct Connection {
  ~Connection() { xcb_disconnect(xcb); }

  xcb_connection_t* xcb = nullptr;
  // The screen DISPLAY names, which the server has.
  const xcb_screen_t* screen = nullptr;
  int screenNumber = 0;
};

// Connects to the server at `display` (a DISPLAY value) by `bound`, with
// the cookie the authority file holds for it, and makes the start-up's
// requests, `ask`, in the same bound: each xcb call in it that waits on a
// server which stopped answering returns once the bound has passed, the
// connection failed. Absent when no server is there (or it closed the
// connection without a word); refused when it does not answer in time,
// refuses (with its reason, which libxcb would write to standard error),
// or lacks the screen. Each with its line. Prints nothing.
backend::Opened<Connection> open(const std::string& display, const backend::Deadline& bound,
                                 const std::function<void(xcb_connection_t*)>& ask);

}  // namespace xconnect
