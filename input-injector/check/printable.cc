#include "check/printable.h"

#include "check/utf8.h"

namespace check {

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto escaped = [](const char* prefix, unsigned value) {
    return std::string(prefix) + kHex[(value >> 4) & 0xf] + kHex[value & 0xf];
  };
  std::string out;
  out.reserve(text.size());
  eachCodePoint(text, [&](int32_t code, std::string_view bytes) {
    if (code < 0) {
      out += escaped("\\x", static_cast<unsigned char>(bytes[0]));
    } else if (code < 0x20 || code == 0x7f) {
      out += escaped("\\x", static_cast<unsigned>(code));
    } else if (code >= 0x80 && code < 0xa0) {
      out += escaped("\\u00", static_cast<unsigned>(code));
    } else {
      out += bytes;
    }
  });
  return out;
}

}  // namespace check
