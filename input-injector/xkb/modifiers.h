// The modifiers a virtual keyboard sends with its keys, as the Wayland
// protocol carries them: either xkbcommon's own state on a compiled keymap,
// or, for the built-in keymap, a table of its modifier keys made at build
// time, so that no keymap is compiled at run time.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace xkb {

// The four values of wl_keyboard.modifiers.
struct Serialized {
  uint32_t depressed = 0, latched = 0, locked = 0, group = 0;
  bool operator==(const Serialized&) const = default;
};

// Follows the keys pressed and released on one keymap.
class Modifiers {
 public:
  virtual ~Modifiers() = default;
  // Presses or releases the key with this evdev code; the modifiers after it.
  virtual Serialized key(uint16_t evdev, bool pressed) = 0;
};

// A key that changes the modifiers on every level, as xkb's SetMods (held
// while the key is) or LockMods (held, and locked until pressed again).
struct ModifierKey {
  enum Kind : uint8_t { set, lock };
  uint16_t evdev;
  Kind kind;
  // The real modifiers it sets.
  uint32_t mask;
};

// xkbcommon's state on `keymap` (which it takes a reference of); null when
// none can be made.
std::unique_ptr<Modifiers> stateOn(xkb_keymap* keymap);

// The table's keys followed as xkbcommon follows them: a key held twice
// needs two releases, left and right keys of one modifier count apart, a
// lock ends at the release of the press that found it locked. Every key not
// in the table leaves the modifiers as they are. One layout, no latches.
std::unique_ptr<Modifiers> fromTable(std::span<const ModifierKey> keys);

// The table of the keymap's modifier keys among `codes` (evdev codes), when
// it follows them as xkbcommon's state does after every press and release:
// from every hold of them after any of the locks was toggled, and in a long
// stream of random keys. None when a key does more (latches, a layout, an
// action that its level changes), or when `keymap` is null.
std::optional<std::vector<ModifierKey>> tableOf(xkb_keymap* keymap, std::span<const uint16_t> codes);

}  // namespace xkb
