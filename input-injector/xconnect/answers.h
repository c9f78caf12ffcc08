// Whether an X server answers at all, asked before the X library is: its
// connect waits for the server's first reply with no time-out, and retries
// when a signal interrupts it, and its start-up round trips wait as long,
// so a server that accepts the connection and never answers (stopped,
// frozen, a stray listener) would hold the program for good.
#pragma once

#include <string>

#include "backend/deadline.h"

namespace xconnect {

// What asking the server at a DISPLAY value gave.
struct Probe {
  // Why the X library must not be asked to connect, in one line ("X
  // display :5 did not answer within 3 s"); empty when it may: the server
  // answered by the deadline, accepting or refusing, or nothing listens
  // there (then the library's own connect says why, at once).
  std::string unanswered;
  // What the library is to connect to: the DISPLAY value, with a host name
  // replaced by the address it was found at, so that the library does not
  // look it up again without a bound.
  std::string display;
};

// Asks the server at `display` by `bound`: its setup, then one round trip
// on a connection of the library's own. The authority file the library
// would read (XAUTHORITY, ~/.Xauthority) is checked first: a library reads
// it to its end. Prints nothing.
Probe probe(const std::string& display, const backend::Deadline& bound);

}  // namespace xconnect
