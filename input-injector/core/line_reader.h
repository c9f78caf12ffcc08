// Reading the command stream's lines from a file descriptor.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace injector {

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

}  // namespace injector
