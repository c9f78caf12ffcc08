#include "core/words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/platform.h"
#include "testing/test_support.h"

namespace injector {
namespace {

using namespace std::string_literals;

std::vector<std::string> split(std::string_view line, std::size_t capacity = 16) {
  std::vector<std::string_view> out(capacity);
  std::size_t count = splitWords(line, out);
  return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count)};
}

struct SplitCase {
  std::string line;
  std::vector<std::string> words;
};

TEST(SplitWords, SeparatesOnlyAtLoneSpaces) {
  const SplitCase cases[] = {
      {"M 1 2", {"M", "1", "2"}},
      {"   M   1  2   ", {"M", "1", "2"}},
      {"", {}},
      {"     ", {}},
      {"M\t1 2", {"M\t1", "2"}},
      {"M\v1\f2\r3", {"M\v1\f2\r3"}},
      {"M\u00a01 2", {"M\u00a01", "2"}},  // no-break space
      {"M\0 1"s, {"M\0"s, "1"}},
      {"M \u00e9 5", {"M", "\u00e9", "5"}},  // a plain letter does not join
      // Joined to the next code point: Extend, ZWJ, SpacingMark, and a
      // variation selector (Extend).
      {"M \u0301 5", {"M \u0301", "5"}},
      {"a \u200d b", {"a \u200d", "b"}},
      {"x \u0903y z", {"x \u0903y", "z"}},
      {"a \ufe0f", {"a \ufe0f"}},
      // Joined to the previous code point: Prepend.
      {"x\u0600 y z", {"x\u0600 y", "z"}},
      // Next to bytes that are not UTF-8 a space still separates.
      {"a \xff b", {"a", "\xff", "b"}},
      {"\xcc \x81", {"\xcc", "\x81"}},
      {"\xe2\x82 \xcc", {"\xe2\x82", "\xcc"}},
      {"\x81\x81\x81\x81 \x81", {"\x81\x81\x81\x81", "\x81"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(split(c.line), c.words) << c.line;
}

TEST(SplitWords, StopsWhenFull) {
  EXPECT_EQ(split("a b c d e f", kMaxWords), (std::vector<std::string>{"a", "b", "c", "d"}));
}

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

class DispatchTest : public InjectorTest {};

TEST_F(DispatchTest, OnlyTheFiveWordsWithEnoughArguments) {
  struct Case {
    std::string line;
    std::size_t events;
  };
  const Case cases[] = {
      {"M 1 2", 1},        {"m 1 2", 0},         {"MOVE 1 2", 0},   {"M1 2 3", 0},
      {"M 1", 0},          {"M\t1 2", 0},        {"D 0 1", 0},      {"U 0 1", 0},
      {"W", 0},            {"K 56", 0},          {"X 1 2", 0},      {"", 0},
      {"   ", 0},          {"M 1 2 M 3 4", 1},   {"\xef\xbc\xad 1 2", 0},  // full-width M
      {"\u212a 0 1", 1},   {"\u212a\u212a 0 1", 0}, {"K\u0301 0 1", 0},  {"M\0 1 2"s, 0},
      {"\xff 1 2", 0},
  };
  for (const Case& c : cases) {
    SetUp();
    feed(c.line);
    EXPECT_EQ(recorder.posted.size(), c.events) << c.line;
  }
}

TEST_F(DispatchTest, KelvinSignActsAsK) {
  feed("\u212a 56 1\nD 0 1 2");
  EXPECT_EQ(traced(), (std::vector<std::string>{
                          "keyDown code=56 flags=0x20000",
                          "leftMouseDown x=1 y=2 button=0 clicks=1 flags=0x20000",
                      }));
}

TEST_F(DispatchTest, ExtraWordsAreIgnored) {
  feed("M 1 2 M 3 4\nD 0 5 6 7 8");
  EXPECT_EQ(traced(), (std::vector<std::string>{
                          "mouseMoved x=1 y=2 button=0 clicks=1 flags=0x0",
                          "leftMouseDown x=5 y=6 button=0 clicks=1 flags=0x0",
                      }));
}

}  // namespace
}  // namespace injector
