#include "piecewise_stream.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "reference.h"
#include "testing/process.h"
#include "testing/recorder.h"

namespace fuzzing {

PiecewiseStream::PiecewiseStream(std::string_view stream, Random& random,
                                 std::function<void()> atFlush)
    : atFlush_(std::move(atFlush)) {
  if (atFlush_) sink::recorder.onFlush = atFlush_;
  if (stream.size() > 16 * 1024) {
    fd_ = process_testing::bytesFd(stream);
    return;
  }
  // A few dozen pieces: enough to cut lines and UTF-8 sequences anywhere.
  // All of them, the last one the rest, still fit an empty pipe on either
  // system.
  while (!stream.empty()) {
    std::size_t length =
        pieces_.size() + 1 >= 32 ? stream.size() : 1 + random.next() % (random.next() % 2 ? 8 : 200);
    length = std::min(length, stream.size());
    pieces_.push_back(stream.substr(0, length));
    stream.remove_prefix(length);
  }
  int ends[2];
  process_testing::makePipe(ends);
  fd_ = ends[0];
  writeEnd_ = ends[1];
  piecewise_ = true;
  sink::recorder.onFlush = [this] {
    if (atFlush_) atFlush_();
    feed();
  };
}

PiecewiseStream::~PiecewiseStream() {
  sink::recorder.onFlush = nullptr;
  if (writeEnd_ >= 0) close(writeEnd_);
  close(fd_);
}

std::size_t PiecewiseStream::consumed() const {
  if (!piecewise_) return static_cast<std::size_t>(lseek(fd_, 0, SEEK_CUR));
  int waiting = 0;
  FUZZ_CHECK(ioctl(fd_, FIONREAD, &waiting) == 0);
  return fed_ - static_cast<std::size_t>(waiting);
}

void PiecewiseStream::feed() {
  if (writeEnd_ < 0) return;
  if (next_ == pieces_.size()) {
    close(writeEnd_);
    writeEnd_ = -1;
    return;
  }
  std::string_view piece = pieces_[next_++];
  FUZZ_CHECK(write(writeEnd_, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size()));
  fed_ += piece.size();
}

}  // namespace fuzzing
