// parseInteger, both widths, against the sign-and-digits reference.
#include <cstddef>
#include <cstdint>

#include "core/numbers.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view word(reinterpret_cast<const char*>(data), size);
  auto wide = injector::parseInteger<int64_t>(word);
  FUZZ_CHECK(wide == reference::integer(word, 64));
  auto narrow = injector::parseInteger<int32_t>(word);
  auto expected = reference::integer(word, 32);
  FUZZ_CHECK(narrow.has_value() == expected.has_value());
  FUZZ_CHECK(!narrow || *narrow == *expected);
  return 0;
}
