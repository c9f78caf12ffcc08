#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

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

}  // namespace
}  // namespace injector
