// Reading the command stream's lines from a file descriptor.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace injector {

// Reads lines from a file descriptor, each without its line feed or the
// carriage return before it. Of a line that fills the buffer before its
// line feed comes, only the part that can still matter is kept, which
// dispatch handles as it would the whole line (partThatMatters): memory is
// bounded by the words that count, not by the line. The words a command
// reads are kept whole, as their exact values need them.
class LineReader {
 public:
  // The buffer's size at the start, and so the length from which a line is
  // bounded: a shorter line is handed over as read, at no cost.
  static constexpr std::size_t kBoundFrom = 64 * 1024;

  // Tests pass a tiny boundFrom, to bound short lines; 0 counts as 1.
  explicit LineReader(int fd, std::size_t boundFrom = kBoundFrom);

  // The next line, valid until the next call; false once input is over. A
  // read error other than an interruption or a would-block ends the input
  // like its end does.
  // Posted events are delivered before any read that may block.
  bool next(std::string_view& line);

 private:
  bool fill();
  bool readMore();
  bool bound();
  void skipLine(std::size_t kept);

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;    // start of the unread bytes
  std::size_t scanned_ = 0;  // bytes before this hold no line feed
  std::size_t end_ = 0;      // end of the bytes read so far
  bool ended_ = false;
};

}  // namespace injector
