// The splitter against the reference splitter. The first byte chooses how
// many words the caller has room for; the rest is the line.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/words.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t room = data[0] % 9;
  std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  std::array<std::string_view, 8> out;
  std::size_t count = injector::splitWords(line, std::span(out.data(), room));
  std::vector<std::string_view> expected = reference::words(line);
  FUZZ_CHECK(count == std::min(room, expected.size()));
  for (std::size_t i = 0; i < count; ++i) {
    FUZZ_CHECK(out[i] == expected[i]);
    // Words are views into the line itself, never copies.
    FUZZ_CHECK(out[i].data() == expected[i].data());
  }
  return 0;
}
