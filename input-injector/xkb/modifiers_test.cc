// The modifiers that go with a virtual keyboard's keys without a keymap
// compiled at run time: the built-in keymap is xkbcommon's own defaults with
// a table of its modifier keys, and a keymap whose modifiers a table cannot
// follow exactly as xkbcommon's state does is refused one.
#include "xkb/modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "xkb/builtin_keymap.h"
#include "xkb/context.h"

namespace {

// A few keys of the keycode table, its modifiers among them: Escape, 1, Q,
// A, Return, Backspace, Space, both Shifts, Controls, Alts, Supers, Caps
// Lock and Num Lock.
constexpr uint16_t kCodes[] = {1, 2, 16, 30, 28, 14, 57, 42, 54, 29, 97, 56, 100, 125, 126, 58, 69};

xkb::Keymap compiled(const char* layout, const char* options) {
  xkb::Context context = xkb::silentContext(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  xkb_rule_names names{};
  names.layout = layout;
  names.options = options;
  return xkb::Keymap(context ? xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                             : nullptr);
}

TEST(BuiltinKeymap, IsXkbcommonsOwnDefaultsWithATableOfItsModifiers) {
  ASSERT_FALSE(xkb::builtin::text.empty()) << "the build compiled no default keymap";
  EXPECT_EQ(xkb::builtin::text.back(), '\0');
  xkb::Keymap own = compiled(nullptr, nullptr);
  ASSERT_TRUE(own);
  char* written = xkb_keymap_get_as_string(own.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(std::string(written) + '\0', xkb::builtin::text);
  std::free(written);
  EXPECT_EQ(xkb::builtin::layout, "English (US)");
  EXPECT_TRUE(xkb::builtin::modifiersExact) << "the built-in keymap's modifiers are compiled at the first key";
}

// What the table makes of each keymap's Right Alt (evdev 100), or that
// there is none: Level Three (Mod5) where it is AltGr, Alt (Mod1) on us.
// Keys that change the modifiers only together (both Shifts for Caps Lock)
// or that switch layouts are no table's.
TEST(ModifierTable, FollowsXkbcommonOrIsRefused) {
  struct Case {
    const char* layout;
    const char* options;
    std::optional<uint32_t> rightAlt;
  };
  const Case cases[] = {
      {"us", "", 0x8},
      {"de", "", 0x80},
      {"us", "lv3:ralt_switch", 0x80},
      {"us", "ctrl:nocaps", 0x8},
      {"us", "shift:both_capslock", std::nullopt},
      {"us", "shift:breaks_caps", std::nullopt},
      {"us,de", "grp:alt_shift_toggle", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.options);
    xkb::Keymap keymap = compiled(c.layout, c.options);
    ASSERT_TRUE(keymap);
    auto table = xkb::tableOf(keymap.get(), kCodes);
    ASSERT_EQ(table.has_value(), c.rightAlt.has_value());
    if (!table) continue;
    auto rightAlt = std::ranges::find(*table, uint16_t{100}, &xkb::ModifierKey::evdev);
    ASSERT_NE(rightAlt, table->end());
    EXPECT_EQ(rightAlt->mask, *c.rightAlt);
  }
  EXPECT_FALSE(xkb::tableOf(nullptr, kCodes));
}

// As xkbcommon follows them: Caps Lock is held while pressed and locked
// until the release of its next press; a modifier held by two keys stays
// until both are released.
TEST(ModifierTable, ALockIsHeldAndLockedUntilItsNextRelease) {
  xkb::Keymap keymap = compiled("us", "");
  auto table = xkb::tableOf(keymap.get(), kCodes);
  ASSERT_TRUE(table);
  auto modifiers = xkb::fromTable(*table);
  const uint32_t lock = 0x2, shift = 0x1;
  EXPECT_EQ(modifiers->key(58, true), (xkb::Serialized{lock, 0, lock, 0}));
  EXPECT_EQ(modifiers->key(58, false), (xkb::Serialized{0, 0, lock, 0}));
  EXPECT_EQ(modifiers->key(42, true), (xkb::Serialized{shift, 0, lock, 0}));
  // Left and right Shift count apart: releasing one leaves the other's.
  EXPECT_EQ(modifiers->key(54, true), (xkb::Serialized{shift, 0, lock, 0}));
  EXPECT_EQ(modifiers->key(54, false), (xkb::Serialized{shift, 0, lock, 0}));
  EXPECT_EQ(modifiers->key(42, false), (xkb::Serialized{0, 0, lock, 0}));
  EXPECT_EQ(modifiers->key(58, true), (xkb::Serialized{lock, 0, lock, 0}));
  EXPECT_EQ(modifiers->key(58, false), (xkb::Serialized{}));
}

}  // namespace
