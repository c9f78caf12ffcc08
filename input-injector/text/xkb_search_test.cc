// The character-to-key search on keymaps that xkbcommon compiles here from
// rules names: which key and level each layout gives a character.
#include "text/xkb_search.h"

#include <gtest/gtest.h>

#include <memory>

#include "text/keymap_sources.h"
#include "xkb/context.h"

namespace text {
namespace {

constexpr uint16_t kShift = 56, kAltGr = 61;

}  // namespace

void PrintTo(const Stroke& stroke, std::ostream* out) {
  *out << "{";
  for (uint16_t modifier : stroke.modifiers) *out << modifier << "+";
  *out << stroke.key << "}";
}

namespace {

XkbLayout layout(const std::string& names, xkb_mod_mask_t locked = 0) {
  xkb::Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  std::string error;
  std::optional<ActiveKeymap> keymap = namedKeymap(context.get(), names, error);
  if (!keymap) throw std::runtime_error(error);
  return XkbLayout(keymap->keymap.get(), 0, locked, keymap->source);
}

struct Case {
  const char* layout;
  char32_t character;
  std::vector<Stroke> expected;
};

// Keycodes: a 0, q 12, e 14, y 16, 1 18, 7 26, - 27, Return 36, ' 39, , 43,
// . 47, Tab 48, Space 49, = 24, ISO key 10, z 6.
const Case kCases[] = {
    {"us", U'a', {Stroke{{}, 0}}},
    {"us", U'A', {Stroke{{kShift}, 0}}},
    {"us", U'>', {Stroke{{kShift}, 47}}},
    // The main block, not the keypad's + or the ISO key's <.
    {"us", U'+', {Stroke{{kShift}, 24}}},
    {"us", U'<', {Stroke{{kShift}, 43}}},
    {"us", U'\r', {Stroke{{}, 36}}},
    {"us", U'\t', {Stroke{{}, 48}}},
    {"us", U' ', {Stroke{{}, 49}}},
    {"us", U'ä', {}},
    // AltGr is right Alt, Mod5 on de: never the Lock variant of the level.
    {"de", U'@', {Stroke{{kAltGr}, 12}}},
    {"de", U'€', {Stroke{{kAltGr}, 14}}},
    {"de", U'ä', {Stroke{{}, 39}}},
    {"de", U'Ä', {Stroke{{kShift}, 39}}},
    {"de", U'ß', {Stroke{{}, 27}}},
    {"de", U'z', {Stroke{{}, 16}}},
    {"de", U'/', {Stroke{{kShift}, 26}}},
    {"de", U'<', {Stroke{{}, 10}}},
    {"de", U'|', {Stroke{{kAltGr}, 10}}},
    {"fr", U'1', {Stroke{{kShift}, 18}}},
    {"fr", U'a', {Stroke{{}, 12}}},
    // On no Shift or AltGr level of fr, but through its dead acute (AltGr
    // on the key where us has m) and Shift+e.
    {"fr", U'É', {Stroke{{kAltGr}, 46}, Stroke{{kShift}, 14}}},
    // A mark no dead key of us makes.
    {"us", U'é', {}},
    {"us,intl", U'é', {Stroke{{kAltGr}, 14}}},
    // Through a dead key where no level has it: de's ´ (the key right of
    // ß) and ^ (left of 1), before the base or a space.
    {"de", U'é', {Stroke{{}, 24}, Stroke{{}, 14}}},
    {"de", U'É', {Stroke{{}, 24}, Stroke{{kShift}, 14}}},
    {"de", U'ê', {Stroke{{}, 50}, Stroke{{}, 14}}},
    {"de", U'^', {Stroke{{}, 50}, Stroke{{}, 49}}},
    {"us,intl", U'ñ', {Stroke{{kAltGr}, 45}}},
    {"us,intl", U'ẽ', {Stroke{{kShift}, 50}, Stroke{{}, 14}}},
};

TEST(XkbSearch, FindsEachCharactersKeyAndLevel) {
  for (const Case& c : kCases) {
    XkbLayout searched = layout(c.layout);
    EXPECT_EQ(searched.strokes(c.character), c.expected)
        << c.layout << " U+" << std::hex << static_cast<unsigned>(c.character);
  }
}

// With Caps Lock locked, Shift types the lower case: the letters come out as
// asked either way.
TEST(XkbSearch, CapsLockLockedStillTypesWhatIsAsked) {
  xkb::Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  std::string error;
  std::optional<ActiveKeymap> keymap = namedKeymap(context.get(), "us", error);
  ASSERT_TRUE(keymap);
  xkb_mod_mask_t lock = 1u << xkb_keymap_mod_get_index(keymap->keymap.get(), XKB_MOD_NAME_CAPS);
  XkbLayout searched(keymap->keymap.get(), 0, lock, "us");
  EXPECT_EQ(searched.strokes(U'a'), (std::vector<Stroke>{{{kShift}, 0}}));
  EXPECT_EQ(searched.strokes(U'A'), (std::vector<Stroke>{{{}, 0}}));
  EXPECT_EQ(searched.strokes(U'1'), (std::vector<Stroke>{{{}, 18}}));
}

TEST(XkbSearch, UnknownLayoutIsRefused) {
  xkb::Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  std::string error;
  EXPECT_FALSE(namedKeymap(context.get(), "no-such-layout", error));
  EXPECT_NE(error.find("no-such-layout"), std::string::npos) << error;
}

}  // namespace
}  // namespace text
