// A small JSON writer for the check's one object: members in the order they
// are added, on one line, with strings escaped so that any bytes (a display
// name, a socket path) give valid JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// The text as a JSON string, quotes included. Control characters, quotes
// and backslashes are escaped; bytes that are not UTF-8 become U+FFFD.
std::string quoted(std::string_view text);

// A finite number in its shortest form; null for NaN and infinities.
std::string number(double value);

// Elements that are JSON already, as an array.
std::string array(const std::vector<std::string>& elements);

class Object {
 public:
  Object& string(std::string_view key, std::string_view value);
  // A string, or null when the value is empty.
  Object& stringOrNull(std::string_view key, std::string_view value);
  Object& integer(std::string_view key, int64_t value);
  Object& real(std::string_view key, double value);
  Object& boolean(std::string_view key, bool value);
  Object& null(std::string_view key);
  // A value that is JSON already (an object, an array).
  Object& raw(std::string_view key, std::string_view json);
  // The object, braces included.
  std::string text() const { return "{" + members_ + "}"; }

 private:
  void key(std::string_view key);
  std::string members_;
};

}  // namespace json
