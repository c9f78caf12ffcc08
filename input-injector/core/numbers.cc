#include "core/numbers.h"

#include <algorithm>
#include <cstring>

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
  // and so leaves the word without a value. A word too long for the copy is
  // read as its short word, which converts the same.
  char text[1024];
  static_assert(NumberWord::kLongest < sizeof text);
  std::size_t size = word.size();
  if (size < sizeof text) {
    std::memcpy(text, word.data(), size);
  } else {
    NumberWord number;
    number.add(word);
    size = number.write(text);
  }
  text[size] = '\0';
  char* end = nullptr;
  double value = platform::strtodC(text, &end);
  if (end != text + size) return std::nullopt;
  return value;
}

namespace {

// Far beyond any exponent that leaves a double finite and not zero, whatever
// the digits, and far from overflowing when positions and exponents add.
constexpr int64_t kSaturated = 1'000'000'000'000'000;
constexpr int64_t kWrittenLimit = 1'000'000;

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

char* writeInteger(char* out, int64_t value) {
  if (value < 0) *out++ = '-';
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char reversed[24];
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  while (n > 0) *out++ = reversed[--n];
  return out;
}

}  // namespace

void NumberWord::add(std::string_view piece) {
  for (char c : piece) {
    if (phase_ == Phase::dead) return;
    step(static_cast<unsigned char>(c));
  }
}

void NumberWord::mantissaDigit(int digit, bool fraction) {
  anyDigit_ = true;
  // Leading zeros only move the point; after the first digit that is not
  // zero every digit counts.
  if (kept_ == 0 && digit == 0) {
    if (fraction) scale_ = std::max(scale_ - 1, -kSaturated);
    return;
  }
  if (kept_ < kKeptDigits) {
    digits_[kept_++] = "0123456789abcdef"[digit];
  } else if (digit != 0) {
    sticky_ = true;
  }
  if (!fraction) scale_ = std::min(scale_ + 1, kSaturated);
}

// The chars of nan(chars) as strtoull reads them with base 0, as the C
// library does for the payload: whether they are all one number, and its
// value, saturated as strtoull saturates.
void NumberWord::payloadChar(unsigned char c) {
  if (!payloadWhole_) return;
  int digit = hexValue(c);
  switch (payloadBase_) {
    case 0:
      if (c == '0') {
        payloadBase_ = 1;  // a lone 0 so far: octal, or the start of 0x
        return;
      }
      payloadBase_ = 10;
      break;
    case 1:
      if (c == 'x' || c == 'X') {
        payloadBase_ = 16;
        payloadPrefix_ = true;
        return;
      }
      payloadBase_ = 8;
      break;
  }
  if (digit < 0 || digit >= payloadBase_) {
    payloadWhole_ = false;
    return;
  }
  payloadPrefix_ = false;
  uint64_t next = 0;
  if (__builtin_mul_overflow(payload_, uint64_t{payloadBase_}, &next) ||
      __builtin_add_overflow(next, static_cast<uint64_t>(digit), &next))
    next = UINT64_MAX;
  payload_ = next;
}

void NumberWord::step(unsigned char c) {
  auto exponentDigit = [this](unsigned char d) {
    exponent_ = std::min(exponent_ * 10 + (d - '0'), kSaturated);
  };
  switch (phase_) {
    case Phase::start:
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        phase_ = Phase::sign;
        return;
      }
      [[fallthrough]];
    case Phase::sign:
      if (c == '0') {
        anyDigit_ = true;
        phase_ = Phase::zero;
      } else if (isDigit(static_cast<char>(c))) {
        mantissaDigit(c - '0', false);
        phase_ = Phase::integer;
      } else if (c == '.') {
        phase_ = Phase::fraction;
      } else if (lower(c) == 'i' || lower(c) == 'n') {
        letter_ = static_cast<char>(lower(c));
        letters_ = 1;
        phase_ = Phase::letters;
      } else {
        phase_ = Phase::dead;
      }
      return;
    case Phase::zero:
      if (c == 'x' || c == 'X') {
        anyDigit_ = false;
        phase_ = Phase::hexMark;
        return;
      }
      [[fallthrough]];
    case Phase::integer:
      phase_ = Phase::integer;
      if (isDigit(static_cast<char>(c))) {
        mantissaDigit(c - '0', false);
      } else if (c == '.') {
        phase_ = Phase::fraction;
      } else if (c == 'e' || c == 'E') {
        phase_ = Phase::exponentMark;
      } else {
        phase_ = Phase::dead;
      }
      return;
    case Phase::fraction:
      if (isDigit(static_cast<char>(c))) {
        mantissaDigit(c - '0', true);
      } else if ((c == 'e' || c == 'E') && anyDigit_) {
        phase_ = Phase::exponentMark;
      } else {
        phase_ = Phase::dead;
      }
      return;
    case Phase::exponentMark:
    case Phase::binaryMark:
      if (c == '+' || c == '-') {
        exponentNegative_ = c == '-';
        phase_ = phase_ == Phase::exponentMark ? Phase::exponentSign : Phase::binarySign;
        return;
      }
      [[fallthrough]];
    case Phase::exponentSign:
    case Phase::binarySign:
    case Phase::exponent:
    case Phase::binaryExponent:
      if (!isDigit(static_cast<char>(c))) {
        phase_ = Phase::dead;
        return;
      }
      exponentDigit(c);
      if (phase_ == Phase::exponentMark || phase_ == Phase::exponentSign) phase_ = Phase::exponent;
      if (phase_ == Phase::binaryMark || phase_ == Phase::binarySign) phase_ = Phase::binaryExponent;
      return;
    case Phase::hexMark:
    case Phase::hexInteger:
      if (hexValue(c) >= 0) {
        mantissaDigit(hexValue(c), false);
        phase_ = Phase::hexInteger;
      } else if (c == '.') {
        phase_ = Phase::hexFraction;
      } else if ((c == 'p' || c == 'P') && phase_ == Phase::hexInteger) {
        phase_ = Phase::binaryMark;
      } else {
        phase_ = Phase::dead;
      }
      return;
    case Phase::hexFraction:
      if (hexValue(c) >= 0) {
        mantissaDigit(hexValue(c), true);
      } else if ((c == 'p' || c == 'P') && anyDigit_) {
        phase_ = Phase::binaryMark;
      } else {
        phase_ = Phase::dead;
      }
      return;
    case Phase::letters: {
      const char* spelled = letter_ == 'i' ? "infinity" : "nan";
      if (letters_ < std::strlen(spelled) && lower(c) == spelled[letters_]) {
        ++letters_;
      } else if (letter_ == 'n' && letters_ == 3 && c == '(') {
        phase_ = Phase::payload;
      } else {
        phase_ = Phase::dead;
      }
      return;
    }
    case Phase::payload:
      if (c == ')') {
        phase_ = Phase::closed;
      } else if (hexValue(c) >= 0 || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_') {
        payloadChar(c);
      } else {
        phase_ = Phase::dead;
      }
      return;
    case Phase::closed:
    case Phase::dead:
      phase_ = Phase::dead;
      return;
  }
}

bool NumberWord::accepted() const {
  switch (phase_) {
    case Phase::zero:
    case Phase::integer:
    case Phase::exponent:
    case Phase::hexInteger:
    case Phase::binaryExponent:
    case Phase::closed:
      return true;
    case Phase::fraction:
    case Phase::hexFraction:
      return anyDigit_;
    case Phase::letters:
      return letters_ == 3 || (letter_ == 'i' && letters_ == 8);
    default:
      return false;
  }
}

std::size_t NumberWord::write(char* out) const {
  char* p = out;
  // No value for any reader, and not "1".
  if (!accepted()) {
    *p = 'x';
    return 1;
  }
  if (negative_) *p++ = '-';
  auto append = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  auto mantissa = [&](std::string_view mark, int64_t exponent) {
    append(mark);
    append(std::string_view(digits_, kept_));
    if (sticky_) *p++ = '1';
    *p++ = mark[0] == '0' && mark[1] == 'x' ? 'p' : 'e';
    p = writeInteger(p, std::clamp(exponent, -kWrittenLimit, kWrittenLimit));
  };
  int64_t exponent = exponentNegative_ ? -exponent_ : exponent_;
  switch (phase_) {
    case Phase::zero:
    case Phase::integer:
      // Still an integer for parseInteger, and never "1": a leading zero.
      if (scale_ <= 19) {
        *p++ = '0';
        append(std::string_view(digits_, kept_));
        break;
      }
      [[fallthrough]];
    case Phase::fraction:
    case Phase::exponent:
      if (kept_ == 0) {
        append("0.0");
      } else {
        mantissa("0.", scale_ + exponent);
      }
      break;
    case Phase::hexInteger:
    case Phase::hexFraction:
    case Phase::binaryExponent:
      if (kept_ == 0) {
        append("0x0");
      } else {
        mantissa("0x.", 4 * scale_ + exponent);
      }
      break;
    case Phase::letters:
      append(letter_ == 'i' ? "inf" : "nan");
      break;
    default:  // closed
      if (!payloadWhole_ || payloadPrefix_) {
        append("nan(_)");
      } else {
        append("nan(0x");
        char hex[16];
        std::size_t n = 0;
        uint64_t value = payload_;
        do {
          hex[n++] = "0123456789abcdef"[value % 16];
          value /= 16;
        } while (value > 0);
        while (n > 0) *p++ = hex[--n];
        *p++ = ')';
      }
      break;
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace injector
