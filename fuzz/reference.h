// Plain, slow restatements of the command language's rules, written apart
// from the program so that the fuzz targets can hold it to them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

// A broken expectation: tell what and where, then abort so that libFuzzer
// keeps the input and the replay fails.
#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

namespace reference {

// The lines of a whole stream: split at each line feed, with a carriage
// return just before a line feed removed; text after the last line feed is
// a line too, with a carriage return at its very end removed.
std::vector<std::string_view> lines(std::string_view stream);

// The words of a line. The line is first decoded to code points (a byte
// that does not start a well-formed UTF-8 sequence is a unit of its own);
// a space separates unless the code point after it is of grapheme class
// Extend, ZWJ or SpacingMark, or the one before it of class Prepend.
std::vector<std::string_view> words(std::string_view line);

// An optional sign and one or more ASCII digits whose value fits in a
// signed integer of this many bits (32 or 64).
std::optional<int64_t> integer(std::string_view word, int bits);

// strtod under the "C" locale, when it reads the whole word and the word
// does not start with white space.
std::optional<double> real(std::string_view word);

}  // namespace reference
