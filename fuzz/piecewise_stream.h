// What the fuzz targets that run LineReader share: a small random number
// generator, and a stream cut into the reads the input chooses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace fuzzing {

struct Random {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// A descriptor that yields the stream in reads of the sizes chosen here.
// The program flushes before every read that may block; at each flush the
// next piece goes into the pipe, so a read returns one piece, or, when the
// reader has less room, part of what is in the pipe; after the last piece
// the pipe is closed. Long streams come whole from a temporary file instead.
class PiecewiseStream {
 public:
  // atFlush, if given, runs at each flush before the next piece goes in.
  PiecewiseStream(std::string_view stream, Random& random, std::function<void()> atFlush = {});
  ~PiecewiseStream();
  PiecewiseStream(const PiecewiseStream&) = delete;
  PiecewiseStream& operator=(const PiecewiseStream&) = delete;

  int fd() const { return fd_; }
  // How many bytes of the stream the program has read so far.
  std::size_t consumed() const;

 private:
  void feed();

  int fd_ = -1;
  int writeEnd_ = -1;
  bool piecewise_ = false;
  std::vector<std::string_view> pieces_;
  std::size_t next_ = 0;
  std::size_t fed_ = 0;
  std::function<void()> atFlush_;
};

}  // namespace fuzzing
