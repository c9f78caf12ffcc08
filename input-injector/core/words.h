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
