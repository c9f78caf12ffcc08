// The texts the terminal tests type on each layout, and what a terminal in
// raw mode reads of them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/process.h"

namespace text_testing {

struct Table {
  const char* layout;
  std::vector<std::string> texts;
};

inline void PrintTo(const Table& table, std::ostream* out) { *out << table.layout; }

// ASCII letters and digits, all US punctuation, upper case; ä ö ü ß and @
// (AltGr+q) on de; the top row's digits on fr (Shift on AZERTY); newlines
// and a tab; characters only a dead key gives.
inline const Table kTables[] = {
    {"us",
     {"Hello World 0123456789 the quick brown fox jumps over the lazy dog\n",
      "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n", "a\tb\n"}},
    {"de",
     {"\xC3\xA4\xC3\xB6\xC3\xBC \xC3\x84\xC3\x96\xC3\x9C \xC3\x9F @ \xE2\x82\xAC yz YZ\n", "a\tb\n",
      // Through the dead keys: é ê ^
      "\xC3\xA9 \xC3\xAA ^\n"}},
    {"fr",
     {"1234567890\n", "azerty qwerty AZERTY\n",
      // É through the dead acute, ê through the dead circumflex.
      "\xC3\x89t\xC3\xAA\n"}},
};

// Return reaches a terminal in raw mode as a carriage return.
inline std::string asRead(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '\r';
  return text;
}

// The companion's command line with these arguments.
inline std::vector<std::string> textCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {TEXT_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// Runs the companion with these arguments on a desk and posts its lines;
// returns what the terminal has read, all told, once it has read `expected`.
template <typename Desk>
std::string typeThrough(Desk& desk, const std::vector<std::string>& arguments, const std::string& expected) {
  process_testing::Exit lines = desk.text(arguments);
  EXPECT_EQ(lines.status, 0) << lines.err;
  return desk.post(lines.out, expected);
}

// Types the table's texts one by one on a desk (its text() runs the
// companion, its post() hands the lines to the product and returns what the
// terminal read), and checks that the terminal read each.
template <typename Desk>
void typeTable(Desk& desk, const Table& table) {
  std::string expected;
  for (const std::string& text : table.texts) {
    process_testing::Exit lines = desk.text({}, text);
    ASSERT_EQ(lines.status, 0) << text << ": " << lines.err;
    EXPECT_EQ(lines.err, "");
    expected += asRead(text);
    EXPECT_EQ(desk.post(lines.out, expected), expected) << table.layout << ": " << text;
  }
}

}  // namespace text_testing
