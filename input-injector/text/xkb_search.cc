#include "xkb_search.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "key_names.h"

namespace text {

namespace {

// X and xkb keycodes are evdev codes plus 8.
constexpr uint32_t kEvdevToXkb = 8;
// Left Shift and right Option, which is AltGr on Linux.
constexpr uint16_t kShift = 56;
constexpr uint16_t kAltGr = 61;

// Keycodes 0 to 53 but the ISO key: the letters, digits and punctuation of
// the main block, Return, Tab, Space, Backspace and Escape. A character
// found there beats the same on the keypad or the ISO and JIS keys.
bool mainBlock(uint16_t macos) { return macos <= 53 && macos != 10; }

struct StateDeleter {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using State = std::unique_ptr<xkb_state, StateDeleter>;

uint16_t evdev(uint16_t macos) {
  for (const keys::Key& key : keys::table())
    if (key.macos == macos) return key.evdev;
  return 0;
}

// The modifiers that holding these keys sets on this keymap: right Alt is
// Mod5 (ISO_Level3_Shift) on de and fr, but Mod1 on us.
xkb_mod_mask_t maskOf(xkb_keymap* keymap, const std::vector<uint16_t>& held) {
  State state(xkb_state_new(keymap));
  if (!state) return 0;
  for (uint16_t macos : held) xkb_state_update_key(state.get(), evdev(macos) + kEvdevToXkb, XKB_KEY_DOWN);
  return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
}

}  // namespace

XkbLayout::XkbLayout(xkb_keymap* keymap, xkb_layout_index_t group, xkb_mod_mask_t locked, std::string source)
    : source_(std::move(source)) {
  State state(xkb_state_new(keymap));
  if (!state) return;
  // Fewer modifiers first; a set whose mask is one already tried adds
  // nothing (AltGr on a layout without a third level).
  const std::vector<std::vector<uint16_t>> sets = {{}, {kShift}, {kAltGr}, {kShift, kAltGr}};
  std::vector<std::pair<const std::vector<uint16_t>*, xkb_mod_mask_t>> levels;
  for (const auto& set : sets) {
    xkb_mod_mask_t mask = maskOf(keymap, set);
    bool seen = false;
    for (const auto& level : levels) seen = seen || level.second == mask;
    if (!seen && (set.empty() || mask != 0)) levels.push_back({&set, mask});
  }
  for (bool main : {true, false})
    for (const auto& [held, mask] : levels) {
      xkb_state_update_mask(state.get(), mask, 0, locked, 0, 0, group);
      for (const keys::Key& key : keys::table()) {
        if (mainBlock(key.macos) != main) continue;
        uint32_t c = xkb_state_key_get_utf32(state.get(), key.evdev + kEvdevToXkb);
        if (c != 0 && !strokes_.contains(c)) strokes_[c] = Stroke{*held, key.macos};
      }
    }
}

std::optional<Stroke> XkbLayout::stroke(char32_t c) const {
  auto found = strokes_.find(c);
  if (found == strokes_.end()) return std::nullopt;
  return found->second;
}

}  // namespace text
