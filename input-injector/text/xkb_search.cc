#include "text/xkb_search.h"

#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "keycodes/key_names.h"
#include "xkb/context.h"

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

// The dead keys and the combining marks they put on the next character.
struct DeadMark {
  xkb_keysym_t keysym;
  char32_t mark;
};
constexpr DeadMark kDeadMarks[] = {
    {XKB_KEY_dead_grave, 0x300},      {XKB_KEY_dead_acute, 0x301},       {XKB_KEY_dead_circumflex, 0x302},
    {XKB_KEY_dead_tilde, 0x303},      {XKB_KEY_dead_macron, 0x304},      {XKB_KEY_dead_breve, 0x306},
    {XKB_KEY_dead_abovedot, 0x307},   {XKB_KEY_dead_diaeresis, 0x308},   {XKB_KEY_dead_abovering, 0x30a},
    {XKB_KEY_dead_doubleacute, 0x30b}, {XKB_KEY_dead_caron, 0x30c},      {XKB_KEY_dead_cedilla, 0x327},
    {XKB_KEY_dead_ogonek, 0x328},
};

char32_t markOf(xkb_keysym_t keysym) {
  for (const DeadMark& dead : kDeadMarks)
    if (dead.keysym == keysym) return dead.mark;
  return 0;
}

// The locale the application composes in, as setlocale would find it.
const char* locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "C";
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
        xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), key.evdev + kEvdevToXkb);
        if (char32_t mark = markOf(keysym); mark != 0 && !deadKeys_.contains(mark))
          deadKeys_[mark] = DeadKey{Stroke{*held, key.macos}, keysym};
      }
    }
}

XkbLayout::~XkbLayout() {
  if (compose_) xkb_compose_table_unref(compose_);
}

std::vector<Stroke> XkbLayout::strokes(char32_t c) const {
  if (auto found = strokes_.find(c); found != strokes_.end()) return {found->second};
  return composed(c);
}

std::vector<Stroke> XkbLayout::composed(char32_t c) const {
  if (deadKeys_.empty()) return {};
  // A base and one mark (é is e and U+0301), or a dead key's own spacing
  // form, which it types before a space (^ on de).
  utf8proc_int32_t parts[4];
  int last = 0;
  utf8proc_ssize_t count =
      utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), parts, 4, UTF8PROC_DECOMPOSE, &last);
  std::vector<std::pair<const DeadKey*, char32_t>> candidates;
  if (count == 2)
    if (auto dead = deadKeys_.find(static_cast<char32_t>(parts[1])); dead != deadKeys_.end())
      candidates.push_back({&dead->second, static_cast<char32_t>(parts[0])});
  for (const auto& [mark, dead] : deadKeys_) candidates.push_back({&dead, U' '});
  if (!composeTried_) {
    composeTried_ = true;
    if (xkb::Context context = xkb::silentContext())
      compose_ = xkb_compose_table_new_from_locale(context.get(), locale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
  }
  if (!compose_) return {};
  utf8proc_uint8_t encoded[4];
  int length = static_cast<int>(utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), encoded));
  std::string_view wanted(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
  for (const auto& [dead, base] : candidates) {
    auto second = strokes_.find(base);
    if (second == strokes_.end()) continue;
    xkb_compose_state* state = xkb_compose_state_new(compose_, XKB_COMPOSE_STATE_NO_FLAGS);
    if (!state) return {};
    xkb_compose_state_feed(state, dead->keysym);
    xkb_compose_state_feed(state, xkb_utf32_to_keysym(base));
    char made8[8];
    bool made = xkb_compose_state_get_status(state) == XKB_COMPOSE_COMPOSED &&
                xkb_compose_state_get_utf8(state, made8, sizeof made8) == length &&
                std::string_view(made8, static_cast<std::size_t>(length)) == wanted;
    xkb_compose_state_unref(state);
    if (made) return {dead->stroke, second->second};
  }
  return {};
}

}  // namespace text
