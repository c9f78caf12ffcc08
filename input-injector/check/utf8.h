// A walk through UTF-8 text, for the writers of what the check prints.
#pragma once

#include <string_view>

#include "utf8proc.h"

namespace check {

// Calls each(code, bytes) for every code point of the text with the bytes
// that encode it, and each(-1, byte) for every byte that is not UTF-8 there,
// reading on after it.
template <class Each>
void eachCodePoint(std::string_view text, Each each) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t code = 0;
    utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &code);
    if (length <= 0) {
      code = -1;
      length = 1;
    }
    each(code, std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
    bytes += length;
    left -= length;
  }
}

}  // namespace check
