#include "core/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace injector {
namespace {

using namespace std::string_literals;

std::vector<std::string> split(std::string_view line, std::size_t capacity = 16) {
  std::vector<std::string_view> out(capacity);
  std::size_t count = splitWords(line, out);
  return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count)};
}

struct SplitCase {
  std::string line;
  std::vector<std::string> words;
};

TEST(SplitWords, SeparatesOnlyAtLoneSpaces) {
  const SplitCase cases[] = {
      {"M 1 2", {"M", "1", "2"}},
      {"   M   1  2   ", {"M", "1", "2"}},
      {"", {}},
      {"     ", {}},
      {"M\t1 2", {"M\t1", "2"}},
      {"M\v1\f2\r3", {"M\v1\f2\r3"}},
      {"M\u00a01 2", {"M\u00a01", "2"}},  // no-break space
      {"M\0 1"s, {"M\0"s, "1"}},
      {"M \u00e9 5", {"M", "\u00e9", "5"}},  // a plain letter does not join
      // Joined to the next code point: Extend, ZWJ, SpacingMark, and a
      // variation selector (Extend).
      {"M \u0301 5", {"M \u0301", "5"}},
      {"a \u200d b", {"a \u200d", "b"}},
      {"x \u0903y z", {"x \u0903y", "z"}},
      {"a \ufe0f", {"a \ufe0f"}},
      // Joined to the previous code point: Prepend.
      {"x\u0600 y z", {"x\u0600 y", "z"}},
      // Next to bytes that are not UTF-8 a space still separates.
      {"a \xff b", {"a", "\xff", "b"}},
      {"\xcc \x81", {"\xcc", "\x81"}},
      {"\xe2\x82 \xcc", {"\xe2\x82", "\xcc"}},
      {"\x81\x81\x81\x81 \x81", {"\x81\x81\x81\x81", "\x81"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(split(c.line), c.words) << c.line;
}

TEST(SplitWords, StopsWhenFull) {
  EXPECT_EQ(split("a b c d e f", kMaxWords), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// However long a run, three spaces split as it does: with both ends joined
// to their neighbours, two would make one word of two.
TEST(ShortenSpaceRuns, KeepsTheWords) {
  for (std::size_t run = 0; run <= 7; ++run) {
    for (const std::string& around : {"a|b"s, "x\u0600|\u0301y"s, "|\u0301"s, "\u0600|"s, "|"s}) {
      std::string line = around;
      line.replace(line.find('|'), 1, std::string(run, ' '));
      std::string shortened = line;
      shortened.resize(shortenSpaceRuns(shortened.data(), shortened.size()));
      EXPECT_EQ(split(shortened), split(line)) << line;
      EXPECT_EQ(shortened.size(), line.size() - (run > 3 ? run - 3 : 0)) << line;
    }
  }
}

TEST(CommandLetter, CanonicalEquivalentsOfOneLetter) {
  struct Case {
    std::string word;
    char letter;
  };
  const Case cases[] = {
      {"M", 'M'},
      {"m", 'm'},
      {"\u212a", 'K'},          // Kelvin sign
      {"\u037e", ';'},          // Greek question mark
      {"\u212b", 0},            // Angstrom sign: a letter, but not ASCII
      {"\xef\xbc\xad", 0},      // full-width M: only compatible
      {"K\u0301", 0},
      {"MM", 0},
      {"\xff", 0},
      {"\xe2\x84", 0},          // cut short
      {"\xf0\x9f\x98\x80", 0},  // four bytes
  };
  for (const Case& c : cases) EXPECT_EQ(commandLetter(c.word), c.letter) << c.word;
}

}  // namespace
}  // namespace injector
