// Whether an X server answers at all, asked before the X library is: its
// connect waits for the server's first reply with no time-out, and retries
// when a signal interrupts it, so a server that accepts the connection and
// never answers (stopped, frozen, a stray listener) would hold the program
// for good.
#pragma once

#include <string>

#include "backend/deadline.h"

namespace xconnect {

// True when the X server at `display` (a DISPLAY value) accepted a
// connection and had not answered its setup by `bound`. False when it
// answered, accepting or refusing, and when nothing listens there: then
// the caller's own connect says why, at once. Prints nothing.
bool silent(const std::string& display, const backend::Deadline& bound);

}  // namespace xconnect
