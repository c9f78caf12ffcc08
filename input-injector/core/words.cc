#include "core/words.h"

#include <algorithm>
#include <cstring>
#include <utf8proc.h>

namespace injector {

namespace {

bool isAscii(unsigned char byte) { return byte < 0x80; }

// The code point that starts at `at`, or -1 where the bytes there are not
// UTF-8.
utf8proc_int32_t codePointAt(std::string_view line, std::size_t at) {
  utf8proc_int32_t cp = -1;
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(line.data() + at);
  if (utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(line.size() - at), &cp) < 0)
    return -1;
  return cp;
}

// The code point that ends just before `end`, or -1 where the bytes there
// are not UTF-8. UTF-8 is self-synchronising, so the nearest lead byte is
// where a forward walk of the line would also have started it.
utf8proc_int32_t codePointBefore(std::string_view line, std::size_t end) {
  std::size_t lead = end - 1;
  while (lead > 0 && end - lead < kLongestCodePoint &&
         (static_cast<unsigned char>(line[lead]) & 0xC0) == 0x80)
    --lead;
  utf8proc_int32_t cp = -1;
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(line.data() + lead);
  auto length = static_cast<utf8proc_ssize_t>(end - lead);
  if (utf8proc_iterate(bytes, length, &cp) != length) return -1;
  return cp;
}

// Whether there is a grapheme break between a and b. The rules that need
// state (emoji and flag sequences) never involve a space, so each pair
// starts from a fresh state.
bool graphemeBreak(utf8proc_int32_t a, utf8proc_int32_t b) {
  utf8proc_int32_t state = 0;
  return utf8proc_grapheme_break_stateful(a, b, &state);
}

// Whether the space at `at` is a character of its own. No ASCII code point
// joins a space, so only a non-ASCII neighbour asks the Unicode rules.
bool separates(std::string_view line, std::size_t at) {
  bool before = at > 0 && !isAscii(line[at - 1]);
  bool after = at + 1 < line.size() && !isAscii(line[at + 1]);
  if (after) {
    utf8proc_int32_t next = codePointAt(line, at + 1);
    if (next >= 0 && !graphemeBreak(' ', next)) return false;
  }
  if (before) {
    utf8proc_int32_t previous = codePointBefore(line, at);
    if (previous >= 0 && !graphemeBreak(previous, ' ')) return false;
  }
  return true;
}

std::size_t nextSeparator(std::string_view line, std::size_t from) {
  while (from < line.size()) {
    auto hit = static_cast<const char*>(std::memchr(line.data() + from, ' ', line.size() - from));
    if (!hit) break;
    std::size_t at = static_cast<std::size_t>(hit - line.data());
    if (separates(line, at)) return at;
    from = at + 1;
  }
  return line.size();
}

}  // namespace

std::size_t splitWords(std::string_view line, std::span<std::string_view> out) {
  std::size_t count = 0;
  std::size_t begin = 0;
  while (count < out.size()) {
    std::size_t end = nextSeparator(line, begin);
    if (end > begin) out[count++] = line.substr(begin, end - begin);
    if (end >= line.size()) break;
    begin = end + 1;
  }
  return count;
}

std::string_view settledPart(std::string_view partial) {
  std::size_t from = partial.size() > kLongestCodePoint ? partial.size() - kLongestCodePoint : 0;
  std::size_t space = partial.find(' ', from);
  return partial.substr(0, space);
}

std::size_t shortenSpaceRuns(char* text, std::size_t size) {
  constexpr std::size_t kKept = 3;
  std::size_t out = 0;
  std::size_t in = 0;
  while (in < size) {
    auto space = static_cast<const char*>(std::memchr(text + in, ' ', size - in));
    std::size_t run = space ? static_cast<std::size_t>(space - text) : size;
    std::size_t runEnd = run;
    while (runEnd < size && text[runEnd] == ' ') ++runEnd;
    std::size_t kept = std::min(runEnd, run + kKept) - in;
    if (out != in) std::memmove(text + out, text + in, kept);
    out += kept;
    in = runEnd;
  }
  return out;
}

// Decomposition never shortens a text, so only a word of a single code point
// can be equivalent to a single letter.
char longCommandLetter(std::string_view word) {
  if (word.size() > kLongestCodePoint || isAscii(word[0])) return 0;
  utf8proc_int32_t cp = -1;
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(word.data());
  auto length = static_cast<utf8proc_ssize_t>(word.size());
  if (utf8proc_iterate(bytes, length, &cp) != length) return 0;
  utf8proc_int32_t decomposed[4];
  int boundclass = 0;
  if (utf8proc_decompose_char(cp, decomposed, 4, UTF8PROC_DECOMPOSE, &boundclass) != 1) return 0;
  return decomposed[0] < 0x80 ? static_cast<char>(decomposed[0]) : 0;
}

}  // namespace injector
