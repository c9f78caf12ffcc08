#include "text/typing.h"

#include <utf8proc.h>

#include <cstdio>

#include "text/key_lines.h"

namespace text {

Typed type(std::string_view utf8, const Layout& layout) {
  Typed typed;
  std::size_t line = 1, column = 0;
  bool afterCarriageReturn = false;
  for (std::size_t at = 0; at < utf8.size();) {
    utf8proc_int32_t c;
    utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + at),
                                               static_cast<utf8proc_ssize_t>(utf8.size() - at), &c);
    if (length < 1) {
      typed = Typed{};
      typed.invalid = true;
      typed.invalidByte = at;
      return typed;
    }
    at += static_cast<std::size_t>(length);
    // The line feed of a CR LF pair: its Return is typed and its line
    // counted already.
    bool joined = c == '\n' && afterCarriageReturn;
    afterCarriageReturn = c == '\r';
    if (joined) continue;
    ++column;
    Missing here{static_cast<char32_t>(c), line, column};
    bool lineEnd = c == '\n' || c == '\r';
    if (lineEnd) {
      ++line;
      column = 0;
    }
    // The Return key types a carriage return.
    char32_t wanted = lineEnd ? U'\r' : static_cast<char32_t>(c);
    std::vector<Stroke> strokes = layout.strokes(wanted);
    for (const Stroke& stroke : strokes) appendStroke(typed.lines, stroke);
    if (strokes.empty()) typed.missing.push_back(here);
  }
  return typed;
}

std::string describe(const Missing& missing) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing.character));
  std::string text = code;
  bool control = missing.character < 0x20 || (missing.character >= 0x7f && missing.character < 0xa0);
  if (!control) {
    utf8proc_uint8_t glyph[4];
    utf8proc_ssize_t length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(missing.character), glyph);
    text += " '" + std::string(reinterpret_cast<const char*>(glyph), static_cast<std::size_t>(length)) + "'";
  }
  text += " (line " + std::to_string(missing.line) + ", column " + std::to_string(missing.column) + ")";
  return text;
}

}  // namespace text
