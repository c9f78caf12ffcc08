// The texts the terminal tests type on each layout, and what a terminal in
// raw mode reads of them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace text_testing {

struct Table {
  const char* layout;
  std::vector<std::string> texts;
};

inline void PrintTo(const Table& table, std::ostream* out) { *out << table.layout; }

// ASCII letters and digits, all US punctuation, upper case; ä ö ü ß and @
// (AltGr+q) on de; the top row's digits on fr (Shift on AZERTY); newlines
// and a tab.
inline const Table kTables[] = {
    {"us",
     {"Hello World 0123456789 the quick brown fox jumps over the lazy dog\n",
      "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n", "a\tb\n"}},
    {"de", {"\xC3\xA4\xC3\xB6\xC3\xBC \xC3\x84\xC3\x96\xC3\x9C \xC3\x9F @ \xE2\x82\xAC yz YZ\n", "a\tb\n"}},
    {"fr", {"1234567890\n", "azerty qwerty AZERTY\n"}},
};

// Return reaches a terminal in raw mode as a carriage return.
inline std::string asRead(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '\r';
  return text;
}

}  // namespace text_testing
