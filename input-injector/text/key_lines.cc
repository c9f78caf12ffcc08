#include "text/key_lines.h"

namespace text {

namespace {

void key(std::string& lines, uint16_t keycode, bool press) {
  lines += "K ";
  lines += std::to_string(keycode);
  lines += press ? " 1\n" : " 0\n";
}

}  // namespace

void appendStroke(std::string& lines, const Stroke& stroke) {
  for (uint16_t modifier : stroke.modifiers) key(lines, modifier, true);
  key(lines, stroke.key, true);
  key(lines, stroke.key, false);
  for (auto modifier = stroke.modifiers.rbegin(); modifier != stroke.modifiers.rend(); ++modifier)
    key(lines, *modifier, false);
}

}  // namespace text
