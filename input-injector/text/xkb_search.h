// The character-to-key search over an xkb keymap: for every key of the
// keycode table and every level that Shift, AltGr (right Option) or both
// reach, what the key types, as an xkb_state computes it. A character that
// no level has may still come from a dead key and a second key, as the
// compose table of the locale composes them.
#pragma once

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "text/layout.h"

namespace text {

class XkbLayout : public Layout {
 public:
  // Searches `keymap` in `group`, with `locked` (Caps Lock, Num Lock as the
  // server holds them now) locked, so that the keys type the characters
  // asked for whatever those locks are. Keeps no reference to the keymap.
  XkbLayout(xkb_keymap* keymap, xkb_layout_index_t group, xkb_mod_mask_t locked, std::string source);
  ~XkbLayout() override;

  std::vector<Stroke> strokes(char32_t c) const override;
  std::string source() const override { return source_; }

 private:
  struct DeadKey {
    Stroke stroke;
    xkb_keysym_t keysym;
  };
  // Through a dead key and the key after it, where the locale's compose
  // table makes the character of them; empty otherwise.
  std::vector<Stroke> composed(char32_t c) const;

  std::unordered_map<char32_t, Stroke> strokes_;
  // By the combining mark each dead key stands for.
  std::unordered_map<char32_t, DeadKey> deadKeys_;
  std::string source_;
  // Loaded at the first character that needs it: reading it takes longer
  // than the whole search.
  mutable xkb_compose_table* compose_ = nullptr;
  mutable bool composeTried_ = false;
};

}  // namespace text
