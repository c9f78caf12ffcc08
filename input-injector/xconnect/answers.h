// Reaching an X server in a bound: the X library's connect waits for the
// server with no time-out (a host name's lookup, a TCP connect), so a
// server that accepts the connection and never answers, or a name server
// that never does, would hold the program for good. The socket reached
// here is the one the connection is then made on (xconnect/connection.h).
#pragma once

#include <string>

#include "backend/deadline.h"

namespace xconnect {

// Where a DISPLAY value led by `bound`.
struct Reached {
  // Why the server must not be waited on, in one line ("X display :5 did
  // not answer within 3 s"); empty when it may.
  std::string unanswered;
  // The connected socket, non-blocking, or -1: then nothing listens there
  // (the caller says so), or `library` is set.
  int fd = -1;
  // A display only the library reads (a protocol or a path before it):
  // the library's own connection answered a round trip, in a child ended
  // at the deadline, and the library is to connect to it again itself.
  bool library = false;
  // The display's number and screen, as the library reads them.
  int number = 0;
  int screen = 0;
};

// Reaches the server at `display` by `bound`: the abstract socket, then the
// socket file, then TCP, where the library would. The authority file the
// library reads (XAUTHORITY, ~/.Xauthority) is checked first: it is read
// to its end. Prints nothing.
Reached reach(const std::string& display, const backend::Deadline& bound);

// Whether a display of a form only the library reads answers a round trip
// on a connection of the library's own, in a child ended at `bound`; the
// reason when it does not, or when no child could be made; empty when it
// does.
std::string askInChild(const std::string& display, const backend::Deadline& bound);

}  // namespace xconnect
