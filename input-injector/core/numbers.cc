#include "core/numbers.h"

#include <cstring>
#include <vector>

#include "core/platform.h"

namespace injector {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimals of at most 15 digits convert exactly without strtod: the
// digits and the power of ten are both exact doubles, and one correctly
// rounded division gives the correctly rounded result.
std::optional<double> fastDecimal(std::string_view word) {
  std::size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  int64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;  // digits after the point, -1 before a point is seen
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (isDigit(c)) {
      if (++digits > 15) return std::nullopt;
      mantissa = mantissa * 10 + (c - '0');
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  double value = static_cast<double>(mantissa);
  if (fraction > 0) value /= kPowers[fraction];
  return negative ? -value : value;
}

}  // namespace

template <class Int>
std::optional<Int> parseInteger(std::string_view word) {
  if (word.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  if (i == word.size()) return std::nullopt;
  Int value = 0;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (!isDigit(c)) return std::nullopt;
    Int digit = static_cast<Int>(c - '0');
    if (__builtin_mul_overflow(value, Int{10}, &value)) return std::nullopt;
    bool overflow = negative ? __builtin_sub_overflow(value, digit, &value)
                             : __builtin_add_overflow(value, digit, &value);
    if (overflow) return std::nullopt;
  }
  return value;
}

template std::optional<int32_t> parseInteger<int32_t>(std::string_view);
template std::optional<int64_t> parseInteger<int64_t>(std::string_view);

std::optional<double> parseReal(std::string_view word) {
  if (word.empty()) return std::nullopt;
  switch (word[0]) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
      return std::nullopt;
  }
  if (auto value = fastDecimal(word)) return value;
  // strtod needs a terminated copy; a NUL inside the word stops it short
  // and so leaves the word without a value.
  char small[64];
  std::vector<char> large;
  char* text = small;
  if (word.size() >= sizeof small) {
    large.resize(word.size() + 1);
    text = large.data();
  }
  std::memcpy(text, word.data(), word.size());
  text[word.size()] = '\0';
  char* end = nullptr;
  double value = platform::strtodC(text, &end);
  if (end != text + word.size()) return std::nullopt;
  return value;
}

}  // namespace injector
