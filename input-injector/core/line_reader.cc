#include "core/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/dispatch.h"
#include "core/event_services.h"
#include "core/platform.h"
#include "core/words.h"

namespace injector {

LineReader::LineReader(int fd, std::size_t boundFrom)
    : fd_(fd), buffer_(std::max<std::size_t>(boundFrom, 1)) {
  platform::binaryMode(fd);
}

bool LineReader::next(std::string_view& line) {
  for (;;) {
    auto newline = static_cast<const char*>(
        std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_));
    std::size_t stop = newline ? static_cast<std::size_t>(newline - buffer_.data()) : end_;
    if (newline || (ended_ && begin_ < end_)) {
      std::size_t length = stop - begin_;
      if (length > 0 && buffer_[stop - 1] == '\r') --length;
      line = std::string_view(buffer_.data() + begin_, length);
      begin_ = scanned_ = newline ? stop + 1 : end_;
      return true;
    }
    scanned_ = end_;
    if (ended_ || !fill()) return false;
  }
}

// Reads more bytes after the unread ones, first bounding a line that fills
// the buffer; false once the input is over.
bool LineReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size() && bound()) return true;
  return readMore() || begin_ < end_;
}

// One line fills the buffer without its line feed. Keeps of it what can
// still matter; true once the rest of the line is dropped and the kept part
// ends with a line feed of its own.
bool LineReader::bound() {
  end_ = scanned_ = shortenSpaceRuns(buffer_.data(), end_);
  if (auto kept = partThatMatters(std::string_view(buffer_.data(), end_))) {
    skipLine(*kept);
    return true;
  }
  // Grown while what is kept fills more than half of it, so that a long
  // word kept whole is looked at a bounded number of times per byte.
  if (end_ > buffer_.size() / 2) buffer_.resize(buffer_.size() * 2);
  return false;
}

// Reads the line on to its line feed, or the input's end, without keeping
// it, and ends the kept bytes with a line feed, after which the bytes read
// past the line follow.
void LineReader::skipLine(std::size_t kept) {
  // The kept part ends before the code point after its last separator, so
  // it never fills the buffer; the reads past it need room all the same.
  if (kept >= buffer_.size()) buffer_.resize(buffer_.size() * 2);
  end_ = kept;
  while (readMore()) {
    auto newline = static_cast<const char*>(
        std::memchr(buffer_.data() + kept, '\n', end_ - kept));
    if (newline) {
      std::size_t after = static_cast<std::size_t>(newline - buffer_.data()) + 1;
      std::memmove(buffer_.data() + kept + 1, buffer_.data() + after, end_ - after);
      end_ = kept + 1 + (end_ - after);
      break;
    }
    end_ = kept;
  }
  if (ended_) end_ = kept + 1;
  buffer_[kept] = '\n';
  scanned_ = kept;
}

// One read after the unread bytes, with posted events delivered first;
// false once the input is over.
bool LineReader::readMore() {
  deliverPosted();
  for (;;) {
    ssize_t got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A host may hand over a non-blocking descriptor; waiting here keeps
      // the read blocking, as a command stream's reads are.
      platform::waitReadable(fd_);
      continue;
    }
    ended_ = true;
    return false;
  }
}

}  // namespace injector
