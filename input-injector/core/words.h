// The command stream: start-up, the loop, reading lines, splitting them into
// words, the two argument readers and dispatch to the command handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

// An optional sign and one or more ASCII digits, within the range of Int
// (int32_t or int64_t); anything else has no value.
template <class Int>
std::optional<Int> parseInteger(std::string_view word);

// strtod under the POSIX locale, which must consume the whole word; a word
// that starts with white space has no value.
std::optional<double> parseReal(std::string_view word);

// Splits one line and runs the handler of its command, if any.
void handleLine(std::string_view line);

// Creates the event source and gives the state its initial values.
void startUp();

// Reads lines from a file descriptor, each without its line feed or the
// carriage return before it. Holds only the longest line seen so far.
class LineReader {
 public:
  explicit LineReader(int fd);

  // The next line, valid until the next call; false once input is over. A
  // read error other than an interruption or a would-block ends the input
  // like its end does.
  // Posted events are delivered before any read that may block.
  bool next(std::string_view& line);

 private:
  bool fill();

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;    // start of the unread bytes
  std::size_t scanned_ = 0;  // bytes before this hold no line feed
  std::size_t end_ = 0;      // end of the bytes read so far
  bool ended_ = false;
};

// The whole program: start-up, then every line of fd until its end. Returns
// the exit status, which is always 0.
int runCommandStream(int fd);

}  // namespace injector
