#include "check/printable.h"

#include "utf8proc.h"

namespace check {

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto escaped = [](const char* prefix, unsigned value) {
    return std::string(prefix) + kHex[(value >> 4) & 0xf] + kHex[value & 0xf];
  };
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t code = 0;
    utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &code);
    if (length <= 0) {
      out += escaped("\\x", *bytes);
      length = 1;
    } else if (code < 0x20 || code == 0x7f) {
      out += escaped("\\x", static_cast<unsigned>(code));
    } else if (code >= 0x80 && code < 0xa0) {
      out += escaped("\\u00", static_cast<unsigned>(code));
    } else {
      out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    }
    bytes += length;
    left -= length;
  }
  return out;
}

}  // namespace check
