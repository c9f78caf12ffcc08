// Windows (mingw-w64 and MSVC's C runtime alike).
#include "core/platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

namespace platform {

// The program never leaves the "C" locale, so plain strtod is the C
// locale's. _strtod_l, the runtime's locale-taking form, rejects "nan" and
// "inf", which strtod reads.
double strtodC(const char* text, char** end) { return std::strtod(text, end); }

// A read on a pipe, file or console waits by itself; only a pipe a host has
// put in the long-deprecated no-wait mode could come back empty. There is
// no poll() to wait on it with, so a short sleep keeps the retry from
// spinning.
void waitReadable(int) { Sleep(1); }

// The runtime gives a process without standard handles descriptors that
// fail; a connection never takes their numbers.
void holdStandardStreams() {}

// The runtime's descriptors for missing handles fail every write.
bool streamClosed(int) { return false; }

// A write to a pipe without a reader fails with an error here anyway.
void keepOnBrokenPipe() {}

// In text mode the runtime drops every carriage return and ends the input
// at a ^Z byte, and writes a carriage return before every line feed: the
// stream's bytes must arrive as written, the trace as on every platform.
void binaryMode(int fd) { _setmode(fd, _O_BINARY); }

}  // namespace platform
