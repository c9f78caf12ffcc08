#include "core/line_reader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/event_services.h"
#include "core/platform.h"

namespace injector {

LineReader::LineReader(int fd) : fd_(fd), buffer_(64 * 1024) { platform::binaryMode(fd); }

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

// Reads more bytes after the unread ones; false once the input is over.
bool LineReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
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
    return begin_ < end_;
  }
}

}  // namespace injector
