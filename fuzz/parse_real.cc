// parseReal against strtod_l itself: the same words have a value, and the
// values have the very same bits (the sign of a zero or a NaN included).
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
  return 0;
}
