// Keys as Windows takes them from SendInput: set-1 scan codes, the E0
// prefix as the extended bit, and the virtual key that goes with them.
#pragma once

#include <cstdint>
#include <optional>

namespace win32 {

struct ScanKey {
  uint16_t scan;
  bool extended;  // E0-prefixed: KEYEVENTF_EXTENDEDKEY
  // The virtual key, or 0 where it depends on the keyboard layout (letters,
  // digits, punctuation): the layout's own mapping of the scan code then.
  uint8_t vk;
};

// The key of an evdev code, or none where a PC keyboard has no such key.
std::optional<ScanKey> scanKey(uint16_t evdev);

}  // namespace win32
