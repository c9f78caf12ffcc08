#include "check/json.h"

#include <charconv>
#include <cmath>

#include "check/utf8.h"

namespace json {

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  check::eachCodePoint(text, [&out](int32_t code, std::string_view bytes) {
    switch (code) {
      // Not UTF-8 here: one byte is replaced, and reading goes on after it.
      case -1: out += "\\ufffd"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (code < 0x20) {
          out += "\\u00";
          out += kHex[code >> 4];
          out += kHex[code & 0xf];
        } else {
          out += bytes;
        }
    }
  });
  return out + "\"";
}

std::string number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string array(const std::vector<std::string>& elements) {
  std::string out = "[";
  for (const std::string& element : elements) {
    if (out.size() > 1) out += ",";
    out += element;
  }
  return out + "]";
}

void Object::key(std::string_view name) {
  if (!members_.empty()) members_ += ",";
  members_ += quoted(name) + ":";
}

Object& Object::string(std::string_view name, std::string_view value) {
  key(name);
  members_ += quoted(value);
  return *this;
}

Object& Object::stringOrNull(std::string_view name, std::string_view value) {
  return value.empty() ? null(name) : string(name, value);
}

Object& Object::integer(std::string_view name, int64_t value) {
  key(name);
  members_ += std::to_string(value);
  return *this;
}

Object& Object::real(std::string_view name, double value) {
  key(name);
  members_ += number(value);
  return *this;
}

Object& Object::boolean(std::string_view name, bool value) {
  key(name);
  members_ += value ? "true" : "false";
  return *this;
}

Object& Object::null(std::string_view name) {
  key(name);
  members_ += "null";
  return *this;
}

Object& Object::raw(std::string_view name, std::string_view value) {
  key(name);
  members_ += value;
  return *this;
}

}  // namespace json
