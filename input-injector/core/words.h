// The words of a line: the grapheme-aware splitter, and the command letter
// that a command word stands for.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace injector {

// The words of one line, element 0 the command word. Views into the line.
using Words = std::span<const std::string_view>;

// No handler reads past word 3, so a line is split no further than that.
inline constexpr std::size_t kMaxWords = 4;

// Splits a line at its separating spaces into at most out.size() words and
// returns how many it stored. A space joined by the grapheme rules to the
// code point after it (Extend, ZWJ, SpacingMark) or before it (Prepend)
// does not separate. Bytes that are not UTF-8 stay as they are.
std::size_t splitWords(std::string_view line, std::span<std::string_view> out);

// Of a line read only in part, the part whose separators no later byte can
// change: all of it but from the first space among its last four bytes,
// where the code point after the space may not be wholly read yet.
std::string_view settledPart(std::string_view partial);

// Shortens each run of more than three spaces to three, in place, and
// returns the new size. The words stay the same whatever comes before or
// after: the interior spaces of a run separate whatever their neighbours,
// one of them still stands between the first and the last, and those two
// keep the neighbours the grapheme rules ask about.
std::size_t shortenSpaceRuns(char* text, std::size_t size);

// The bytes of the longest code point in UTF-8. A command word is one code
// point, so it is no longer than this.
inline constexpr std::size_t kLongestCodePoint = 4;

// commandLetter for a word of more than one byte (words.cc).
char longCommandLetter(std::string_view word);

// The one-letter ASCII text that a non-empty word is canonically equivalent
// to (the Kelvin sign is K), or 0 for any other word. Inline, as nearly
// every command word is one ASCII byte: answered without a call.
inline char commandLetter(std::string_view word) {
  if (word.size() == 1) return static_cast<unsigned char>(word[0]) < 0x80 ? word[0] : 0;
  return longCommandLetter(word);
}

}  // namespace injector
