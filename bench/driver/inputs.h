// The input files the cases feed their subjects.
#pragma once

#include <string>

namespace bench {

// The n-th position of a move stream. Consecutive positions always differ,
// so that every move is a motion that X reports.
int moveX(long i);
int moveY(long i);

// `count` lines of `form`, a printf pattern of the n-th position's x and y.
void writeMoves(const std::string& path, long count, const char* form);

// A stream of every kind of line: moves, presses, releases, keys, wheels,
// blank and bad lines, in a fixed pseudo-random order. Each press is followed
// by the release of its button, and keys avoid the modifiers, so the stream
// leaves nothing held.
void writeMixed(const std::string& path, long count);

// What one long line holds: spaces only, or a move whose x or whose y is
// one number word of digits.
enum class LongLine { spaces, numberAsX, numberAsY };

// One line of `bytes` bytes: spaces, "M " then digits then " 1", or "M 1 "
// then digits.
void writeLongLine(const std::string& path, long bytes, LongLine kind);

// The one line "M 1 1", which the start-up cases run on.
void writeOneMove(const std::string& path);

}  // namespace bench
