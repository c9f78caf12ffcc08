// The few calls whose implementation differs between the platforms the
// program builds on. Each platform has one sibling file behind this header
// (platform_posix.cc for Linux and macOS), chosen in CMake; the rest of the
// program calls only these.
#pragma once

namespace platform {

// strtod in the "C" locale, whatever locale the process runs in: reads a
// number from the start of the terminated text and sets *end just past it.
double strtodC(const char* text, char** end);

// Blocks until fd has bytes to read, has ended, or has failed; called after
// a read found nothing on a non-blocking descriptor. May return early (a
// signal); the caller then simply reads again.
void waitReadable(int fd);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no connection the program makes later takes the place of a standard
// stream (and is read as commands, or written to as messages). Called
// first in every program's main; nothing where streams are not descriptors.
void holdStandardStreams();

// Whether descriptor fd is closed, asked before holdStandardStreams fills
// it: a program whose output is closed says that its writes went nowhere.
// False where a closed stream's writes fail by themselves (Windows).
bool streamClosed(int fd);

// Makes a write to a pipe whose reader has gone fail with EPIPE, where the
// system would end the process (SIGPIPE); nothing where it does not.
void keepOnBrokenPipe();

// Makes fd carry its bytes unchanged, where the C runtime would otherwise
// translate line endings (Windows' text mode); nothing elsewhere.
void binaryMode(int fd);

}  // namespace platform
