// The whole program: start-up, then the command stream line by line.
#pragma once

namespace injector {

// Creates the event source and gives the state its initial values.
void startUp();

// The whole program: start-up, then every line of fd until its end. Returns
// the exit status, which is always 0.
int runCommandStream(int fd);

}  // namespace injector
