// Micro-benchmarks of the command stream's parts: the splitter, the two
// readers and dispatch through the handlers (events go to the null sink).
// Each runs on a short ASCII line, a line with non-ASCII words and a long
// line; the figure is the time per line (or per word, for the readers).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "core/dispatch.h"
#include "core/loop.h"
#include "core/numbers.h"
#include "core/words.h"

namespace {

using injector::kMaxWords;

const std::string kShort = "D 0 640.5 400";
// Words of Latin letters with combining marks, CJK and full-width digits:
// every space has a non-ASCII neighbour, so each asks the grapheme rules.
const std::string kNonAscii = "M \u00e9\u0301t\u00e9 \u4e2d\u6587 \uff15\uff10 x\u0308";

// 4 KiB of short words: the splitter stops after the fourth word, dispatch
// reads three, so the rest of the line must cost nothing more than finding
// its end.
std::string longLine() {
  std::string line = "M 640 400";
  while (line.size() < 4096) line += " 1234.5";
  return line;
}

const std::string kLong = longLine();

void splitter(benchmark::State& state, const std::string& line) {
  std::string_view words[kMaxWords];
  for (auto _ : state) {
    benchmark::DoNotOptimize(injector::splitWords(line, words));
    benchmark::ClobberMemory();
  }
}

void integerReader(benchmark::State& state, const std::string& word) {
  for (auto _ : state) benchmark::DoNotOptimize(injector::parseInteger<int64_t>(word));
}

void realReader(benchmark::State& state, const std::string& word) {
  for (auto _ : state) benchmark::DoNotOptimize(injector::parseReal(word));
}

void dispatch(benchmark::State& state, const std::string& line) {
  injector::State program = injector::startUp();
  for (auto _ : state) {
    injector::handleLine(program, line);
    benchmark::ClobberMemory();
  }
}

// Words for the readers, in the same three kinds.
const std::string kShortInteger = "640";
const std::string kNonAsciiInteger = "\uff16\uff14\uff10";  // full-width 640
const std::string kLongInteger = std::string(18, '7');
const std::string kShortReal = "640.5";
const std::string kNonAsciiReal = "\uff16\uff14\uff10.5";
const std::string kLongReal = std::string(40, '7') + ".25e-3";

BENCHMARK_CAPTURE(splitter, short_ascii, kShort);
BENCHMARK_CAPTURE(splitter, non_ascii, kNonAscii);
BENCHMARK_CAPTURE(splitter, long_4k, kLong);
BENCHMARK_CAPTURE(integerReader, short_ascii, kShortInteger);
BENCHMARK_CAPTURE(integerReader, non_ascii, kNonAsciiInteger);
BENCHMARK_CAPTURE(integerReader, long_18_digits, kLongInteger);
BENCHMARK_CAPTURE(realReader, short_ascii, kShortReal);
BENCHMARK_CAPTURE(realReader, non_ascii, kNonAsciiReal);
BENCHMARK_CAPTURE(realReader, long_40_digits, kLongReal);
BENCHMARK_CAPTURE(dispatch, short_ascii, kShort);
BENCHMARK_CAPTURE(dispatch, non_ascii, kNonAscii);
BENCHMARK_CAPTURE(dispatch, long_4k, kLong);

}  // namespace

BENCHMARK_MAIN();
