/*
 * Generates the command streams the cases measure with, from plain moves to a single line of many
 * megabytes. Each writer opens its file through create, which ends the driver when it cannot, then
 * writes and closes it, so the writers share no state and can run in any order. What they write
 * depends on their arguments alone, the mixed stream's random choices included, so a repeated call
 * gives the same bytes.
 */
#include "inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "report.h"

namespace bench {

namespace {

FILE* create(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) die("cannot write " + path);
  return file;
}

}  // namespace

int moveX(long i) { return static_cast<int>(100 + i % 1000); }
// y steps once per 1000 moves, as x wraps: move 999 is at (1099, 100), move 1000 at (100, 101).
// The whole sweep repeats after 800,000 moves.
int moveY(long i) { return static_cast<int>(100 + i / 1000 % 800); }

void writeMoves(const std::string& path, long count, const char* form) {
  FILE* file = create(path);
  for (long i = 0; i < count; ++i) std::fprintf(file, form, moveX(i), moveY(i));
  std::fclose(file);
}

void writeMixed(const std::string& path, long count) {
  FILE* file = create(path);
  std::mt19937 random(6);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const char* kBad[] = {"m 10 20", "MOVE 1 2", "M\t1 2", "X 1 2 3", "D 0 5", "K",
                               "W", "U x 1 2", "K 1e3 1", "M1 2"};
  bool pressed = false;
  int button = 0;
  for (long i = 0; i < count; ++i) {
    int kind = pick(100);
    int x = pick(1920), y = pick(1080);
    if (kind < 40) {
      if (pick(4) == 0)
        std::fprintf(file, "M %d.%d %d.%d\n", x, pick(100), y, pick(10));
      else
        std::fprintf(file, "M %d %d\n", x, y);
    } else if (kind < 60) {
      // A new button is drawn only for a press, so the release that follows still names the one
      // held.
      if (!pressed) button = pick(3);
      std::fprintf(file, "%c %d %d %d\n", pressed ? 'U' : 'D', button, x, y);
      pressed = !pressed;
    } else if (kind < 75) {
      std::fprintf(file, "K %d %d\n", pick(50), pick(2));
    } else if (kind < 85) {
      std::fprintf(file, "W %d\n", pick(61) - 30);
    } else if (kind < 90) {
      std::fputs(pick(2) ? "\n" : "   \n", file);
    } else {
      // The bound must match the number of entries in kBad.
      std::fprintf(file, "%s\n", kBad[pick(10)]);
    }
  }
  std::fclose(file);
}

void writeLongLine(const std::string& path, long bytes, LongLine kind) {
  FILE* file = create(path);
  std::string chunk(1 << 20, kind == LongLine::spaces ? ' ' : '7');
  const char* before = kind == LongLine::numberAsX ? "M " : kind == LongLine::numberAsY ? "M 1 " : "";
  const char* after = kind == LongLine::numberAsX ? " 1" : "";
  std::fputs(before, file);
  // The newline is not counted in `bytes`: for 10 bytes of numberAsX, "M " and " 1" take four,
  // leaving six digits.
  long left = bytes - static_cast<long>(std::strlen(before) + std::strlen(after));
  while (left > 0) {
    long n = std::min<long>(left, static_cast<long>(chunk.size()));
    std::fwrite(chunk.data(), 1, static_cast<std::size_t>(n), file);
    left -= n;
  }
  std::fputs(after, file);
  std::fputc('\n', file);
  std::fclose(file);
}

void writeOneMove(const std::string& path) {
  FILE* file = create(path);
  std::fputs("M 1 1\n", file);
  std::fclose(file);
}

}  // namespace bench
