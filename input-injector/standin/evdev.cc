#include "evdev.h"

#include <array>

namespace keys {

namespace {

struct KeyPair {
  uint16_t macos;
  uint16_t evdev;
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

}  // namespace keys
