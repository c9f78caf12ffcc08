#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/platform.h"

namespace injector {
namespace {

using namespace std::string_literals;

TEST(ParseInteger, SignAndDigitsWithinTheWidth) {
  struct Case {
    const char* word;
    std::optional<int64_t> wide;
    std::optional<int32_t> narrow;
  };
  const auto none = std::nullopt;
  const Case cases[] = {
      {"0", 0, 0},
      {"+5", 5, 5},
      {"-0", 0, 0},
      {"007", 7, 7},
      {"000000000000000000000000000042", 42, 42},
      {"+", none, none},
      {"-", none, none},
      {"+-5", none, none},
      {"5-", none, none},
      {"1.0", none, none},
      {"1e3", none, none},
      {"0x10", none, none},
      {" 5", none, none},
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", 2147483648, none},
      {"-2147483648", -2147483648LL, -2147483647 - 1},
      {"-2147483649", -2147483649LL, none},
      {"9223372036854775807", INT64_MAX, none},
      {"9223372036854775808", none, none},
      {"-9223372036854775808", INT64_MIN, none},
      {"-9223372036854775809", none, none},
      {"99999999999999999999999999", none, none},
      {"\xef\xbc\x95", none, none},  // full-width 5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseInteger<int64_t>(c.word), c.wide) << c.word;
    EXPECT_EQ(parseInteger<int32_t>(c.word), c.narrow) << c.word;
  }
  EXPECT_EQ(parseInteger<int64_t>("5\0"s), std::nullopt);
}

TEST(ParseReal, StrtodFormsThatFillTheWord) {
  struct Case {
    std::string word;
    std::optional<double> value;
  };
  const double inf = HUGE_VAL;
  const Case cases[] = {
      {"10", 10},        {"+2.5", 2.5},      {"5.", 5},           {".5", 0.5},
      {".", {}},         {"1e3", 1000},      {"1E-2", 0.01},      {"1e", {}},
      {"0x10", 16},      {"0x1p4", 16},      {"0x", {}},          {"inf", inf},
      {"-INFINITY", -inf}, {"infin", {}},    {"1,5", {}},         {"12px", {}},
      {"\t5", {}},       {"5\t", {}},        {" 5", {}},          {"5\0"s, {}},
      {"-", {}},         {"+", {}},          {"1e999", inf},      {"-1e999", -inf},
      {"1e-999", 0},     {"4e-320", 4e-320}, {"0.1", 0.1},        {"123456789012345", 123456789012345.0},
      {"1234567890123456789", 1234567890123456789.0},
  };
  for (const Case& c : cases) EXPECT_EQ(parseReal(c.word), c.value) << c.word;
  EXPECT_TRUE(std::signbit(*parseReal("-0")));
  EXPECT_TRUE(std::isnan(*parseReal("nan")));
}

// Plain decimals take a shortcut around strtod; it must give the very bits
// strtod gives.
TEST(ParseReal, MatchesStrtodOnPlainDecimals) {
  std::mt19937_64 random(12345);
  const char alphabet[] = "0123456789.";
  for (int i = 0; i < 200000; ++i) {
    std::string word;
    if (random() % 3 == 0) word += "+-"[random() % 2];
    std::size_t length = 1 + random() % 18;
    for (std::size_t j = 0; j < length; ++j) word += alphabet[random() % (i % 2 ? 10 : 11)];
    char* end = nullptr;
    double expected = platform::strtodC(word.c_str(), &end);
    auto got = parseReal(word);
    if (end != word.c_str() + word.size()) {
      EXPECT_FALSE(got) << word;
    } else {
      ASSERT_TRUE(got) << word;
      EXPECT_EQ(std::memcmp(&*got, &expected, sizeof expected), 0) << word;
    }
  }
}

// What each reader makes of a word: strtod's bits where it reads the whole
// word, and both integer widths.
struct Readings {
  std::optional<uint64_t> real;
  std::optional<int64_t> wide;
  std::optional<int32_t> narrow;
  bool operator==(const Readings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Readings& r) {
  out << "real ";
  if (r.real) out << std::hex << *r.real << std::dec; else out << "none";
  out << ", wide " << (r.wide ? std::to_string(*r.wide) : "none");
  return out << ", narrow " << (r.narrow ? std::to_string(*r.narrow) : "none");
}

Readings readingsOf(const std::string& word) {
  Readings r{{}, parseInteger<int64_t>(word), parseInteger<int32_t>(word)};
  char* end = nullptr;
  double value = platform::strtodC(word.c_str(), &end);
  bool space = !word.empty() && std::strchr("\t\n\v\f\r ", word[0]);
  if (!word.empty() && !space && end == word.c_str() + word.size()) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    r.real = bits;
  }
  return r;
}

std::string shortWord(std::string_view word, std::mt19937_64* cut = nullptr) {
  NumberWord number;
  while (!word.empty()) {
    std::size_t piece = cut ? 1 + (*cut)() % std::min<std::size_t>(word.size(), 300) : word.size();
    number.add(word.substr(0, piece));
    word.remove_prefix(piece);
  }
  char out[NumberWord::kLongest];
  return std::string(out, number.write(out));
}

// The short word is short, never "1", the same however the word is cut into
// pieces, and every reader takes it as it takes the whole word.
void expectSameReadings(const std::string& word, std::mt19937_64& cut) {
  std::string whole = shortWord(word);
  ASSERT_LE(whole.size(), NumberWord::kLongest);
  EXPECT_NE(whole, "1");
  ASSERT_EQ(shortWord(word, &cut), whole) << word.substr(0, 80);
  EXPECT_EQ(readingsOf(whole), readingsOf(word))
      << word.substr(0, 80) << (word.size() > 80 ? "… as " : " as ") << whole.substr(0, 80);
}

std::string repeat(std::size_t n, char c) { return std::string(n, c); }

TEST(NumberWord, ReadsAsTheWholeWord) {
  const std::string million = repeat(1000000, '0');
  const std::vector<std::string> words = {
      "0", "-0", "+0", "00", "007", "-000", "1", "+1", "01", "-1", "5.", ".5", ".", "-.", "+",
      "1e", "1e+", "1e-5", "1E5", "e5", ".e5", "1.e5", "1e5.5", "1e5e5", "1..2", "+-1", "--1",
      "0x", "0X1P-3", "0x.8", "0x.", "0x.p1", "0x1p", "0x1p+", "0x1.8p1", "-0x1p-1074",
      "0x1p-1075", "0x1.00000000000008p-1074", "0x1e5", "00x1", "0x0x1", "0xg", "0x1.8.1",
      "inf", "INF", "-Infinity", "infinity", "infinit", "infinityy", "infx", "i", "in",
      "nan", "-NaN", "nanx", "na",
      "1e999", "-1e-999", "4e-324", "2e-324", "2.4703282292062328e-324",
      "2.4703282292062327e-324", "1.7976931348623157e308", "1.7976931348623158e308",
      "1.797693134862315807e308", "9223372036854775807", "9223372036854775808",
      "-9223372036854775808", "-9223372036854775809", "2147483647", "2147483648",
      "-2147483649", "9999999999999999999", "99999999999999999999", "1234567890123456789",
      "12345678901234567890", "1\t", "\t1", " 1", "1 ", "1,5", "12px", "5\0"s, "\xef\xbc\x95",
      "1" + repeat(2000, '0'), "0." + repeat(2000, '0') + "1", "0x" + repeat(2000, '0') + "1p-4",
      "-" + repeat(2000, '0') + "42",
  };
  std::mt19937_64 cut(7);
  for (const std::string& word : words) expectSameReadings(word, cut);
}

// Whether this C library's strtod is one that the short word can be held
// to on every word: exact however long the word, and reading the chars of
// nan(chars) as strtoull reads them, as glibc does. The Windows runtime's
// is neither: it overflows on a million digits before their exponent, and
// reads the chars as hex.
bool strtodHoldsOnEveryWord() {
  const std::string one = "1" + repeat(100000, '0') + "e-100000";
  char* end = nullptr;
  double nan = platform::strtodC("nan(123)", &end);
  uint64_t bits;
  std::memcpy(&bits, &nan, sizeof bits);
  return platform::strtodC(one.c_str(), &end) == 1.0 && (bits & 0x7ffffffffffffu) == 123;
}

// Long words: leading zeros, trailing zeros, huge and tiny exponents; and
// the chars of nan(chars).
TEST(NumberWord, ReadsLongWordsAndPayloadsAsTheWholeWord) {
  if (!strtodHoldsOnEveryWord()) GTEST_SKIP() << "strtod here is not exact on every word";
  const std::string million = repeat(1000000, '0');
  const std::vector<std::string> words = {
      "nan()", "nan(0)", "nan(0x)", "nan(0x1f)", "nan(0X1F)", "nan(123)", "nan(0777)",
      "nan(08)", "nan(abc_)", "nan(18446744073709551615)", "nan(18446744073709551616)",
      "nan(0xfffffffffffffffff)", "nan(", "nan(1", "nan(1)x", "nan(-1)", "nan(\t1)",
      million + "1", "-" + million, "+" + million + "42", million + "x", "1" + million,
      "0." + million + "1", "1" + million + "e-1000000", "1" + million + "e-1000309",
      "1" + million + "e-999692", "0." + million + "1e1000000", "." + million + "5e1000001",
      "0x" + million + "1p-4", "0x1" + million + "p-4000000", "0x." + million + "1p4000000",
      "0x1" + million + "p", "1e" + repeat(1000000, '9'), "1e-" + repeat(1000000, '9'),
      "0e" + repeat(1000000, '9'), "1e+" + million + "5", repeat(1000000, '9'),
      "-" + repeat(1000000, '9') + ".9", "0x" + repeat(1000000, 'f'),
      "nan(" + repeat(100000, '1') + ")", "nan(0x" + million + "1)", "nan(0" + million + ")",
      "nan(" + repeat(100000, 'z') + ")", "nan(" + repeat(100000, '1') + ")x",
      "infinity" + million,
  };
  std::mt19937_64 cut(7);
  for (const std::string& word : words) expectSameReadings(word, cut);
}

// Points halfway between two doubles, written out exactly (up to 767
// significant digits), round to even; a digit that is not zero after a
// million zeros rounds them up; cut short of their last digit, down.
TEST(NumberWord, RoundsHalfwayPointsAsStrtod) {
  if (!strtodHoldsOnEveryWord()) GTEST_SKIP() << "strtod here is not exact on every word";
  if constexpr (std::numeric_limits<long double>::digits < 64) {
    GTEST_SKIP() << "no long double to hold a halfway point";
  } else {
    const std::string million(1000000, '0');
    std::mt19937_64 random(99);
    std::vector<double> doubles = {1.0, 9007199254740992.0, 0x1p-1074, 0x1p-1022,
                                   0x1.fffffffffffffp-1023, 1.7976931348623157e308, 0.1, 1e23};
    for (int i = 0; i < 40; ++i) {
      uint64_t bits = random() & 0x7fefffffffffffffu;
      double d;
      std::memcpy(&d, &bits, sizeof d);
      doubles.push_back(d);
    }
    std::mt19937_64 cut(8);
    for (double d : doubles) {
      // Above the largest double, the next would be one step further.
      long double up = std::nextafter(d, HUGE_VAL);
      if (std::isinf(up)) up = 2.0L * d - std::nextafter(d, 0.0);
      long double halfway = (static_cast<long double>(d) + up) / 2;
      char text[1000];
      std::snprintf(text, sizeof text, "%.900Le", halfway);
      std::string exact = text;
      std::size_t mark = exact.find('e');
      std::string digits = exact.substr(0, mark), exponent = exact.substr(mark);
      digits.erase(digits.find_last_not_of('0') + 1);
      expectSameReadings(digits + exponent, cut);
      expectSameReadings(digits + million + exponent, cut);
      expectSameReadings(digits + million + "1" + exponent, cut);
      expectSameReadings(digits.substr(0, digits.size() - 1) + exponent, cut);
      expectSameReadings(digits.substr(0, digits.size() - 1) + "9" + million + exponent, cut);
    }
  }
}

// Random words near the number forms, long enough that many pass the kept
// digits, against strtod and the integer readers.
TEST(NumberWord, MatchesTheReadersOnRandomWords) {
  if (!strtodHoldsOnEveryWord()) GTEST_SKIP() << "strtod here is not exact on every word";
  std::mt19937_64 random(2027);
  const std::string pieces[] = {"0", "1", "5", "9", "000", "999", ".", "e", "E-", "e+", "-", "+",
                                "x", "0x", "p", "p-", "a", "f", "inf", "nan", "(", ")", "_", "\t"};
  for (int i = 0; i < 20000; ++i) {
    std::string word;
    std::size_t count = 1 + random() % 12;
    for (std::size_t j = 0; j < count; ++j) {
      const std::string& piece = pieces[random() % std::size(pieces)];
      std::size_t times = random() % 4 == 0 ? 1 + random() % 400 : 1;
      for (std::size_t k = 0; k < times; ++k) word += piece;
    }
    expectSameReadings(word, random);
  }
}

}  // namespace
}  // namespace injector
