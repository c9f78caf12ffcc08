// The command line: options anywhere before "--", values, and what is
// refused.
#include "text/options.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(Options, ReadsTextOptionsAndTheirValues) {
  std::string error;
  std::optional<Options> options = readOptions({"--skip", "a", "--layout", "de,nodeadkeys", "b", "--", "--keys"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->skip);
  EXPECT_FALSE(options->keys);
  EXPECT_EQ(options->layout, "de,nodeadkeys");
  EXPECT_EQ(options->words, (std::vector<std::string>{"a", "b", "--keys"}));

  options = readOptions({"--layout=fr", "-", "--keys", "ctrl+c"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->layout, "fr");
  EXPECT_TRUE(options->keys);
  EXPECT_EQ(options->words, (std::vector<std::string>{"-", "ctrl+c"}));
}

TEST(Options, RefusesUnknownOptionsAndMissingValues) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"-x", "text"}, {"--layout"}, {"--layout", ""}, {"--keys"},
           // A layout is LAYOUT or LAYOUT,VARIANT, both named.
           {"--layout", "us,intl,extra"}, {"--layout", ",intl"}, {"--layout", "us,"}, {"--layout=,"},
           {"--layout", "us intl"},
           // xkb's own syntax: a second layout, a group, a variant in brackets.
           {"--layout", "us+de"}, {"--layout", "us:2"}, {"--layout", "de(nodeadkeys)"}, {"--layout=de,neo|x"}}) {
    std::string error;
    EXPECT_FALSE(readOptions(arguments, error)) << arguments[0];
    EXPECT_FALSE(error.empty()) << arguments[0];
  }
}

}  // namespace
}  // namespace text
