// parseReal against strtod_l itself: the same words have a value, and the
// values have the very same bits (the sign of a zero or a NaN included);
// and the short word a word is read to, against the word.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/numbers.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view word(reinterpret_cast<const char*>(data), size);
  auto got = injector::parseReal(word);
  auto expected = reference::real(word);
  FUZZ_CHECK(got.has_value() == expected.has_value());
  FUZZ_CHECK(!got || std::memcmp(&*got, &*expected, sizeof(double)) == 0);

  // The word's short word, made from the word cut into pieces where its
  // bytes say, reads as the word does.
  injector::NumberWord number;
  std::size_t at = 0;
  while (at < size) {
    std::size_t piece = std::min<std::size_t>(size - at, 1 + data[at] % 97);
    number.add(word.substr(at, piece));
    at += piece;
  }
  char shortened[injector::NumberWord::kLongest];
  std::string_view shortWord(shortened, number.write(shortened));
  auto fromShort = reference::real(shortWord);
  FUZZ_CHECK(fromShort.has_value() == expected.has_value());
  FUZZ_CHECK(!fromShort || std::memcmp(&*fromShort, &*expected, sizeof(double)) == 0);
  FUZZ_CHECK(reference::integer(shortWord, 64) == reference::integer(word, 64));
  FUZZ_CHECK(reference::integer(shortWord, 32) == reference::integer(word, 32));
  FUZZ_CHECK(shortWord != "1");
  return 0;
}
