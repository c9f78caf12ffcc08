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

using Body = void (*)(benchmark::State&, const std::string&);

// Each part on its three kinds of input, in the order of the report; the
// names are the part's and the kind's, as "splitter/short_ascii".
struct Part {
  const char* name;
  Body body;
  const std::string* inputs[3];  // short ASCII, non-ASCII, long
  const char* longKind;
};

const Part kParts[] = {
    {"splitter", splitter, {&kShort, &kNonAscii, &kLong}, "long_4k"},
    {"integerReader", integerReader, {&kShortInteger, &kNonAsciiInteger, &kLongInteger},
     "long_18_digits"},
    {"realReader", realReader, {&kShortReal, &kNonAsciiReal, &kLongReal}, "long_40_digits"},
    {"dispatch", dispatch, {&kShort, &kNonAscii, &kLong}, "long_4k"},
};

}  // namespace

int main(int argc, char** argv) {
  for (const Part& part : kParts) {
    const char* kinds[] = {"short_ascii", "non_ascii", part.longKind};
    for (int i = 0; i < 3; ++i) {
      std::string name = std::string(part.name) + "/" + kinds[i];
      auto run = [body = part.body, input = part.inputs[i]](benchmark::State& state) {
        body(state, *input);
      };
      benchmark::RegisterBenchmark(name.c_str(), run);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
