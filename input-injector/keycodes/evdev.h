// macOS virtual keycodes as Linux evdev key codes (keycodes.tsv), for every
// backend that speaks evdev: X servers with the evdev keymap, Wayland
// compositors, and set-1 scan codes, which share most of the numbers.
#pragma once

#include <cstdint>

#include "standin/cg.h"

namespace keys {

// The evdev code of a macOS keycode, or 0 where the key has no counterpart.
uint16_t evdevCode(CGKeyCode keycode);

// The evdev button of a platform button: left, right and center are
// BTN_LEFT, BTN_RIGHT and BTN_MIDDLE; 0 for any other.
uint16_t evdevButton(CGMouseButton button);

}  // namespace keys
