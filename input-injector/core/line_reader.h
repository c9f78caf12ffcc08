// Reading the command stream's lines from a file descriptor.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "core/numbers.h"

namespace injector {

// Reads lines from a file descriptor, each without its line feed or the
// carriage return before it. Of a line that fills the buffer before its
// line feed comes, only the part that can still matter is kept, which
// dispatch handles as it would the whole line (partThatMatters), and each
// long word the command reads is kept as its short word (NumberWord), which
// reads the same: memory is bounded whatever the line.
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
  bool nextAfterReads(std::string_view& line);
  std::string_view handOver(std::size_t stop, bool newline);
  bool fill();
  bool readMore();
  bool bound();
  void shortenWords();
  std::string_view releaseHeld(std::string_view line);
  void skipLine(std::size_t kept);

  // Bytes are written before they are read: the buffer is not zeroed, so a
  // short stream touches only the pages its lines fill (a start-up that
  // reads one line would otherwise write all 64 KiB).
  struct Unzeroed : std::allocator<char> {
    template <typename U>
    struct rebind {
      using other = Unzeroed;
    };
    void construct(char* at) noexcept { ::new (static_cast<void*>(at)) char; }
  };

  int fd_;
  std::vector<char, Unzeroed> buffer_;
  std::size_t begin_ = 0;    // start of the unread bytes
  std::size_t scanned_ = 0;  // bytes before this hold no line feed
  std::size_t end_ = 0;      // end of the bytes read so far
  bool ended_ = false;
  // The bytes read so far of the word the line is in the middle of, when it
  // is a long word the command reads; in the buffer it starts with a
  // stand-in of kStandIn bytes for them.
  NumberWord held_;
  std::size_t heldWord_ = 0;  // its place among the line's words, 0 for none
};

}  // namespace injector
