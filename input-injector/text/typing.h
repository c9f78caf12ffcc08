// Text to K lines, character by character, in one layout.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/layout.h"

namespace text {

// A character the layout cannot type, and where it stands: line and column
// count from 1, the column in characters. A line ends where a Return is
// typed: at a line feed, a carriage return, or a CR LF pair.
struct Missing {
  char32_t character;
  std::size_t line;
  std::size_t column;
};

struct Typed {
  std::string lines;
  // In the order of the text.
  std::vector<Missing> missing;
  // The text is not UTF-8 from this byte on (counted from 0); nothing else
  // is filled then.
  bool invalid = false;
  std::size_t invalidByte = 0;
};

// The lines that type the text. A line feed is Return, and so is a carriage
// return (a CR LF pair is one Return); a tab is Tab.
Typed type(std::string_view utf8, const Layout& layout);

// "U+00E9 'é' (line 1, column 3)", for messages; control characters go
// without their glyph.
std::string describe(const Missing& missing);

}  // namespace text
