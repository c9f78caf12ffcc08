// A keyboard layout as input-injector-text searches it: which key, with
// which modifier keys held, types a character. One source file per kind of
// layout, chosen in CMake: xkb keymaps (Linux), the keyboard layout of
// Windows, the keyboard layout data of macOS.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace text {

// One character's keys, as macOS keycodes: the modifiers are pressed in
// order, the key is pressed and released, the modifiers are released in
// reverse.
struct Stroke {
  std::vector<uint16_t> modifiers;
  uint16_t key = 0;

  bool operator==(const Stroke&) const = default;
};

class Layout {
 public:
  virtual ~Layout() = default;
  // The keys that type this character, one stroke, or a dead key's and
  // then the base's; empty where the layout has no such key and level.
  virtual std::vector<Stroke> strokes(char32_t c) const = 0;
  // Where the layout came from, for messages ("the keymap of X display :1").
  virtual std::string source() const = 0;
};

// The layout that will interpret the keys: the one named (xkb rules names,
// "de" or "de,nodeadkeys"), or when `named` is empty, the one of the desktop
// the product would post to. Null, with the reason in `error`, when there is
// none.
std::unique_ptr<Layout> openLayout(const std::string& named, std::string& error);

}  // namespace text
