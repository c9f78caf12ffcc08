// The whole program: start-up, then the command stream line by line.
#pragma once

#include "core/state.h"

namespace injector {

// Creates the event source: the state of a run that has read nothing yet.
State startUp();

// The whole program: start-up, then every line of fd until its end. Returns
// the exit status, which is always 0.
int runCommandStream(int fd);

}  // namespace injector
