#include "keycodes/evdev.h"

#include <array>

namespace keys {

namespace {

struct KeyPair {
  uint16_t macos;
  uint16_t evdev;
  const char* name;  // the short name, which key_names.cc reads
};

constexpr KeyPair kKeyPairs[] = {
#include "keycode_table.inc"
};

// Indexed by macOS keycode; every macOS keycode is below 128.
constexpr auto kEvdev = [] {
  std::array<uint16_t, 128> table{};
  for (const KeyPair& pair : kKeyPairs) table.at(pair.macos) = pair.evdev;
  return table;
}();

}  // namespace

uint16_t evdevCode(CGKeyCode keycode) { return keycode < kEvdev.size() ? kEvdev[keycode] : 0; }

// The values of <linux/input-event-codes.h>, which only Linux has; this
// file is built for every platform.
uint16_t evdevButton(CGMouseButton button) {
  switch (button) {
    case kCGMouseButtonLeft: return 0x110;    // BTN_LEFT
    case kCGMouseButtonRight: return 0x111;   // BTN_RIGHT
    case kCGMouseButtonCenter: return 0x112;  // BTN_MIDDLE
    default: return 0;
  }
}

}  // namespace keys
