// Text to K lines on a small layout of the test's own: Return and Tab, the
// CR LF pair, where a missing character stands, text that is not UTF-8.
#include "text/typing.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "text/chords.h"

namespace text {
namespace {

class SmallLayout : public Layout {
 public:
  std::vector<Stroke> strokes(char32_t c) const override {
    static const std::map<char32_t, std::vector<Stroke>> kKeys = {
        {U'a', {{{}, 0}}},       {U'A', {{{56}, 0}}},      {U'@', {{{56, 61}, 19}}},
        {U'\r', {{{}, 36}}},     {U'\t', {{{}, 48}}},      {U'\u00e1', {{{}, 24}, {{}, 0}}}};
    auto found = kKeys.find(c);
    return found == kKeys.end() ? std::vector<Stroke>{} : found->second;
  }
  std::string source() const override { return "small"; }
};

TEST(Typing, PressesModifiersTapsTheKeyAndReleasesInReverse) {
  Typed typed = type("A@", SmallLayout());
  EXPECT_EQ(typed.lines,
            "K 56 1\nK 0 1\nK 0 0\nK 56 0\n"
            "K 56 1\nK 61 1\nK 19 1\nK 19 0\nK 61 0\nK 56 0\n");
  EXPECT_TRUE(typed.missing.empty());
}

TEST(Typing, ADeadKeyAndItsBaseAreTwoStrokes) {
  EXPECT_EQ(type("\u00e1", SmallLayout()).lines, "K 24 1\nK 24 0\nK 0 1\nK 0 0\n");
}

TEST(Typing, LineFeedCarriageReturnAndTheirPairAreOneReturnEach) {
  EXPECT_EQ(type("a\na\r\na\ra\t", SmallLayout()).lines,
            "K 0 1\nK 0 0\nK 36 1\nK 36 0\nK 0 1\nK 0 0\nK 36 1\nK 36 0\n"
            "K 0 1\nK 0 0\nK 36 1\nK 36 0\nK 0 1\nK 0 0\nK 48 1\nK 48 0\n");
}

TEST(Typing, NamesEachMissingCharacterWithItsLineAndColumn) {
  Typed typed = type("a\nab\xC3\xA9\x01", SmallLayout());
  ASSERT_EQ(typed.missing.size(), 3u);
  EXPECT_EQ(describe(typed.missing[0]), "U+0062 'b' (line 2, column 2)");
  EXPECT_EQ(describe(typed.missing[1]), "U+00E9 '\xC3\xA9' (line 2, column 3)");
  EXPECT_EQ(describe(typed.missing[2]), "U+0001 (line 2, column 4)");
  // The rest is still typed, for --skip.
  EXPECT_EQ(typed.lines, "K 0 1\nK 0 0\nK 36 1\nK 36 0\nK 0 1\nK 0 0\n");
}

TEST(Typing, EveryReturnStartsALineForWhereAMissingCharacterStands) {
  // A lone carriage return is a Return as a line feed is, and a CR LF pair
  // is one.
  const std::pair<const char*, const char*> cases[] = {{"a\rb\r\xD0\xB1", "(line 3, column 1)"},
                                                      {"a\r\n\r\n\xD0\xB1", "(line 3, column 1)"},
                                                      {"a\n\r\xD0\xB1", "(line 3, column 1)"},
                                                      {"\ra\xD0\xB1", "(line 2, column 2)"}};
  for (const auto& [text, where] : cases) {
    Typed typed = type(text, SmallLayout());
    ASSERT_FALSE(typed.missing.empty()) << text;
    std::string described = describe(typed.missing.back());
    EXPECT_EQ(described.substr(described.find('(')), where) << text;
  }
}

TEST(Typing, TextThatIsNotUtf8IsRefusedWhole) {
  Typed typed = type("aa\xC3(", SmallLayout());
  EXPECT_TRUE(typed.invalid);
  EXPECT_EQ(typed.invalidByte, 2u);
  EXPECT_EQ(typed.lines, "");
}

TEST(Chords, ModifiersInOrderTheKeyTappedThenReleasedInReverse) {
  struct Case {
    const char* chord;
    const char* lines;
  };
  const Case cases[] = {
      {"ctrl+c", "K 59 1\nK 8 1\nK 8 0\nK 59 0\n"},
      {"Return", "K 36 1\nK 36 0\n"},
      {"super+shift+s", "K 55 1\nK 56 1\nK 1 1\nK 1 0\nK 56 0\nK 55 0\n"},
      {"rshift+f1", "K 60 1\nK 122 1\nK 122 0\nK 60 0\n"},
      {"caps", "K 57 1\nK 57 0\n"},
  };
  for (const Case& c : cases) {
    std::string lines, unknown;
    EXPECT_TRUE(appendChord(lines, c.chord, unknown)) << c.chord;
    EXPECT_EQ(lines, c.lines) << c.chord;
  }
}

TEST(Chords, AnUnknownOrEmptyNameWritesNothingAndIsNamed) {
  struct Case {
    const char* chord;
    const char* unknown;
    const char* refusal;
  };
  for (const Case& c : {Case{"ctrl+nokey", "nokey", "no key is named 'nokey' in 'ctrl+nokey'"},
                        Case{"nokey+c", "nokey", "no key is named 'nokey' in 'nokey+c'"},
                        Case{"nokey", "nokey", "no key is named 'nokey'"},
                        Case{"ctrl+", "", "an empty key name in 'ctrl+'"}, Case{"+", "", "an empty key name in '+'"},
                        Case{"", "", "an empty key name"}}) {
    std::string lines, unknown = "?";
    EXPECT_FALSE(appendChord(lines, c.chord, unknown)) << c.chord;
    EXPECT_EQ(lines, "") << c.chord;
    EXPECT_EQ(unknown, c.unknown) << c.chord;
    EXPECT_EQ(refusalOf(c.chord, unknown), c.refusal);
  }
}

}  // namespace
}  // namespace text
