// The keymap a seat without a keyboard gets when the environment names none
// (XKB_DEFAULT_LAYOUT and the rest unset): xkbcommon's own defaults, compiled
// at build time on the build machine (English (US) on Debian) by
// builtin_keymap_gen, so that the product compiles no keymap at run time.
#pragma once

#include <span>
#include <string_view>

#include "xkb/modifiers.h"

namespace xkb::builtin {

// The keymap as xkbcommon writes it, with its terminating NUL; empty where
// the build machine compiled none.
extern const std::string_view text;
// The name of its first layout ("English (US)").
extern const std::string_view layout;
// Whether its modifier keys are a table (fromTable()) that follows every
// key of the keycode table exactly as xkbcommon's state on it does, checked
// at build time; else the keymap is compiled to follow them.
extern const bool modifiersExact;
extern const std::span<const ModifierKey> modifierKeys;

}  // namespace xkb::builtin
