// The two argument readers: integers (buttons, keycodes, wheel deltas) and
// reals (positions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace injector {

// An optional sign and one or more ASCII digits, within the range of Int
// (int32_t or int64_t); anything else has no value.
template <class Int>
std::optional<Int> parseInteger(std::string_view word);

// strtod under the POSIX locale, which must consume the whole word; a word
// that starts with white space has no value.
std::optional<double> parseReal(std::string_view word);

// A word read a piece at a time, in bounded memory, to a short word that
// parseReal and parseInteger (either width) take exactly as they take the
// whole word, and that is never "1" (which the key command compares with).
// Correct rounding needs only the leading significant digits, whether any
// digit after them is not zero, and the exponent, which saturates far
// beyond the range of a double. The chars of nan(chars) are kept as the
// number strtoull reads from them, which is what glibc's strtod makes of
// them.
class NumberWord {
 public:
  // Significant digits kept: the exact decimal value of any point halfway
  // between two doubles has at most 767.
  static constexpr std::size_t kKeptDigits = 800;
  // The longest short word: sign, "0.", the digits, the sticky digit and a
  // saturated exponent.
  static constexpr std::size_t kLongest = kKeptDigits + 24;

  // The next bytes of the word.
  void add(std::string_view piece);
  // Writes the short word for the bytes added so far to out, which holds
  // kLongest bytes, and returns its length (never 0).
  std::size_t write(char* out) const;

 private:
  enum class Phase : uint8_t {
    start, sign, zero, integer, fraction, exponentMark, exponentSign, exponent,
    hexMark, hexInteger, hexFraction, binaryMark, binarySign, binaryExponent,
    letters, payload, closed, dead,
  };
  void step(unsigned char c);
  void mantissaDigit(int digit, bool fraction);
  void payloadChar(unsigned char c);
  bool accepted() const;

  Phase phase_ = Phase::start;
  bool negative_ = false;
  bool anyDigit_ = false;  // a digit of the mantissa, zero or not
  bool sticky_ = false;    // a digit not kept was not zero
  bool exponentNegative_ = false;
  char letter_ = 0;        // 'i' or 'n': which word the letters spell
  uint8_t letters_ = 0;    // letters of it matched
  uint8_t payloadBase_ = 0;   // 0 before any char, 1 after a lone 0, then 8, 10 or 16
  bool payloadPrefix_ = false;  // "0x" read, no hex digit yet
  bool payloadWhole_ = true;    // every char so far is a digit of the base
  uint64_t payload_ = 0;
  int64_t scale_ = 0;      // the digits' position: value = 0.digits × radix^scale
  int64_t exponent_ = 0;   // the written exponent, saturated
  std::size_t kept_ = 0;
  char digits_[kKeptDigits] = {};
};

}  // namespace injector
