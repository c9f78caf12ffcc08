#include "core/loop.h"

// Arguments and environment are not read: the command stream is everything.
int main() { return injector::runCommandStream(0); }
