#include "text/chords.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "text/key_lines.h"
#include "keycodes/key_names.h"

namespace text {

namespace {

// The names people write for the left modifiers, besides the table's.
struct Alias {
  std::string_view alias;
  std::string_view name;
};
constexpr Alias kAliases[] = {
    {"shift", "lshift"}, {"control", "ctrl"}, {"lctrl", "ctrl"},  {"option", "alt"},
    {"lalt", "alt"},     {"command", "super"}, {"cmd", "super"}, {"lsuper", "super"},
    {"enter", "return"}, {"esc", "escape"},
};

std::optional<uint16_t> keycode(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const Alias& alias : kAliases)
    if (lower == alias.alias) lower = alias.name;
  if (auto key = keys::keyNamed(lower)) return key->macos;
  return std::nullopt;
}

}  // namespace

bool appendChord(std::string& lines, std::string_view chord, std::string& unknown) {
  Stroke stroke;
  std::vector<uint16_t> codes;
  for (std::size_t start = 0;;) {
    std::size_t plus = chord.find('+', start);
    std::string_view name = chord.substr(start, plus == std::string_view::npos ? plus : plus - start);
    std::optional<uint16_t> code = keycode(name);
    if (!code) {
      unknown = std::string(name);
      return false;
    }
    codes.push_back(*code);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  stroke.key = codes.back();
  codes.pop_back();
  stroke.modifiers = std::move(codes);
  appendStroke(lines, stroke);
  return true;
}

std::string refusalOf(std::string_view chord, std::string_view unknown) {
  std::string words = unknown.empty() ? "an empty key name" : "no key is named '" + std::string(unknown) + "'";
  if (chord != unknown) words += " in '" + std::string(chord) + "'";
  return words;
}

}  // namespace text
