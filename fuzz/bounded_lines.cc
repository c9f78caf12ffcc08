// LineReader with a tiny buffer against whole lines: dispatch must read the
// same words of every line, with the same values as strtod and the integer
// rules give the whole words (a long word comes as its short word), the
// program post the same events and keep the same state, and each line's
// event must be delivered before the next read after that line's end.
//
// Input: byte 0 chooses the buffer's size (1 to 64 bytes, from which lines
// are bounded) and seeds where reads are cut; the other bytes are the
// stream.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/line_reader.h"
#include "core/loop.h"
#include "piecewise_stream.h"
#include "reference.h"
#include "testing/clock_fake.h"
#include "testing/recorder.h"

namespace {

// What dispatch reads of a line: its command's words, or none.
std::vector<std::string_view> wordsRead(std::string_view line) {
  std::string_view storage[injector::kMaxWords];
  std::size_t count = injector::splitWords(line, storage);
  std::size_t read = count > 0 ? injector::wordsReadBy(storage[0]) : 0;
  if (read == 0 || count < read) return {};
  return {storage, storage + read};
}

// What a word a command reads is worth to its handler.
struct Value {
  std::optional<uint64_t> real;  // the bits
  std::optional<int64_t> wide, narrow;
  bool one;
  bool operator==(const Value&) const = default;
};

Value ourValue(std::string_view word) {
  Value v{{}, injector::parseInteger<int64_t>(word), injector::parseInteger<int32_t>(word),
          word == "1"};
  if (auto real = injector::parseReal(word)) v.real = std::bit_cast<uint64_t>(*real);
  return v;
}

Value referenceValue(std::string_view word) {
  Value v{{}, reference::integer(word, 64), reference::integer(word, 32), word == "1"};
  if (auto real = reference::real(word)) v.real = std::bit_cast<uint64_t>(*real);
  return v;
}

// The command words alike, and each word after it worth the same.
bool sameWordsRead(std::string_view bounded, std::string_view whole) {
  std::vector<std::string_view> got = wordsRead(bounded), expected = wordsRead(whole);
  if (got.size() != expected.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (i == 0 ? got[i] != expected[i] : !(ourValue(got[i]) == referenceValue(expected[i])))
      return false;
  }
  return true;
}

bool sameEvent(const CGEvent& a, const CGEvent& b) {
  return a.type == b.type && std::memcmp(&a.location, &b.location, sizeof a.location) == 0 &&
         a.button == b.button && a.clickState == b.clickState && a.flags == b.flags &&
         a.keycode == b.keycode && a.unit == b.unit && a.wheelCount == b.wheelCount &&
         std::memcmp(a.wheel, b.wheel, sizeof a.wheel) == 0;
}

struct Run {
  std::vector<CGEvent> posted;
  injector::State state;
};

Run fresh() {
  sink::recorder.reset();
  injector::fakeClock = injector::FakeClock{};
  return {{}, injector::startUp()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t boundFrom = 1 + data[0] % 64;
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  // Whole lines, and how many events there are after each.
  const std::vector<std::string_view> whole = reference::lines(stream);
  Run expected = fresh();
  std::vector<std::size_t> eventsAfter;
  for (std::string_view line : whole) {
    injector::handleLine(expected.state, line);
    eventsAfter.push_back(sink::recorder.posted.size());
  }
  expected.posted = sink::recorder.posted;

  Run got = fresh();
  fuzzing::Random random{0x9e3779b9u ^ data[0]};
  std::vector<std::string> bounded;
  fuzzing::PiecewiseStream* reads = nullptr;
  auto atFlush = [&] {
    // Every line that ended in the bytes read so far has its event out.
    std::string_view read = stream.substr(0, reads->consumed());
    std::size_t ended = static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
    FUZZ_CHECK(sink::recorder.posted.size() == (ended > 0 ? eventsAfter[ended - 1] : 0));
  };
  fuzzing::PiecewiseStream input(stream, random, atFlush);
  reads = &input;
  injector::LineReader reader(input.fd(), boundFrom);
  std::string_view line;
  while (reader.next(line)) {
    FUZZ_CHECK(bounded.size() < whole.size());
    FUZZ_CHECK(line.size() <= whole[bounded.size()].size());
    FUZZ_CHECK(sameWordsRead(line, whole[bounded.size()]));
    bounded.emplace_back(line);
    injector::handleLine(got.state, line);
  }
  FUZZ_CHECK(bounded.size() == whole.size());

  const std::vector<CGEvent>& posted = sink::recorder.posted;
  FUZZ_CHECK(posted.size() == expected.posted.size());
  for (std::size_t i = 0; i < posted.size(); ++i)
    FUZZ_CHECK(sameEvent(posted[i], expected.posted[i]));
  FUZZ_CHECK(got.state.flags == expected.state.flags);
  FUZZ_CHECK(got.state.down == expected.state.down);
  FUZZ_CHECK(std::memcmp(&got.state.last, &expected.state.last, sizeof got.state.last) == 0);
  FUZZ_CHECK(got.state.clickCount == expected.state.clickCount);
  return 0;
}
