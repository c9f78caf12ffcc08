#include "core/command_stream.h"

// Arguments and environment are not read: the command stream is everything.
int main() { return injector::runCommandStream(0); }
