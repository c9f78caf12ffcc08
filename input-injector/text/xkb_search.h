// The character-to-key search over an xkb keymap: for every key of the
// keycode table and every level that Shift, AltGr (right Option) or both
// reach, what the key types, as an xkb_state computes it.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <string>
#include <unordered_map>

#include "layout.h"

namespace text {

class XkbLayout : public Layout {
 public:
  // Searches `keymap` in `group`, with `locked` (Caps Lock, Num Lock as the
  // server holds them now) locked, so that the keys type the characters
  // asked for whatever those locks are. Keeps no reference to the keymap.
  XkbLayout(xkb_keymap* keymap, xkb_layout_index_t group, xkb_mod_mask_t locked, std::string source);

  std::optional<Stroke> stroke(char32_t c) const override;
  std::string source() const override { return source_; }

 private:
  std::unordered_map<char32_t, Stroke> strokes_;
  std::string source_;
};

}  // namespace text
