#include "win32/keys.h"

#include <windows.h>

namespace win32 {

namespace {

struct Entry {
  uint16_t evdev;
  ScanKey key;
};

// Keys whose virtual key does not depend on the layout. Evdev codes 1 to 88
// are their own scan codes; above that each key is listed with its code.
constexpr Entry kKeys[] = {
    {1, {0x01, false, VK_ESCAPE}},
    {14, {0x0E, false, VK_BACK}},
    {15, {0x0F, false, VK_TAB}},
    {28, {0x1C, false, VK_RETURN}},
    {29, {0x1D, false, VK_LCONTROL}},
    {42, {0x2A, false, VK_LSHIFT}},
    {54, {0x36, false, VK_RSHIFT}},
    {55, {0x37, false, VK_MULTIPLY}},
    {56, {0x38, false, VK_LMENU}},
    {57, {0x39, false, VK_SPACE}},
    {58, {0x3A, false, VK_CAPITAL}},
    {59, {0x3B, false, VK_F1}},
    {60, {0x3C, false, VK_F2}},
    {61, {0x3D, false, VK_F3}},
    {62, {0x3E, false, VK_F4}},
    {63, {0x3F, false, VK_F5}},
    {64, {0x40, false, VK_F6}},
    {65, {0x41, false, VK_F7}},
    {66, {0x42, false, VK_F8}},
    {67, {0x43, false, VK_F9}},
    {68, {0x44, false, VK_F10}},
    // Windows reports Num Lock as extended, to tell it from Pause.
    {69, {0x45, true, VK_NUMLOCK}},
    {70, {0x46, false, VK_SCROLL}},
    // The keypad types digits, as a Mac's always does, whatever Num Lock says.
    {71, {0x47, false, VK_NUMPAD7}},
    {72, {0x48, false, VK_NUMPAD8}},
    {73, {0x49, false, VK_NUMPAD9}},
    {74, {0x4A, false, VK_SUBTRACT}},
    {75, {0x4B, false, VK_NUMPAD4}},
    {76, {0x4C, false, VK_NUMPAD5}},
    {77, {0x4D, false, VK_NUMPAD6}},
    {78, {0x4E, false, VK_ADD}},
    {79, {0x4F, false, VK_NUMPAD1}},
    {80, {0x50, false, VK_NUMPAD2}},
    {81, {0x51, false, VK_NUMPAD3}},
    {82, {0x52, false, VK_NUMPAD0}},
    {83, {0x53, false, VK_DECIMAL}},
    {87, {0x57, false, VK_F11}},
    {88, {0x58, false, VK_F12}},
    {89, {0x73, false, 0}},  // JIS Ro
    {95, {0x7E, false, VK_SEPARATOR}},  // JIS keypad comma
    {96, {0x1C, true, VK_RETURN}},  // keypad Enter
    {97, {0x1D, true, VK_RCONTROL}},
    {98, {0x35, true, VK_DIVIDE}},
    {100, {0x38, true, VK_RMENU}},
    {102, {0x47, true, VK_HOME}},
    {103, {0x48, true, VK_UP}},
    {104, {0x49, true, VK_PRIOR}},
    {105, {0x4B, true, VK_LEFT}},
    {106, {0x4D, true, VK_RIGHT}},
    {107, {0x4F, true, VK_END}},
    {108, {0x50, true, VK_DOWN}},
    {109, {0x51, true, VK_NEXT}},
    {110, {0x52, true, VK_INSERT}},
    {111, {0x53, true, VK_DELETE}},
    {113, {0x20, true, VK_VOLUME_MUTE}},
    {114, {0x2E, true, VK_VOLUME_DOWN}},
    {115, {0x30, true, VK_VOLUME_UP}},
    {117, {0x59, false, VK_OEM_NEC_EQUAL}},  // keypad =
    {122, {0xF2, false, VK_HANGUL}},  // the Kana key's place: LANG1
    {123, {0xF1, false, VK_HANJA}},   // the Eisu key's place: LANG2
    {124, {0x7D, false, 0}},  // JIS Yen
    {125, {0x5B, true, VK_LWIN}},  // Command
    {126, {0x5C, true, VK_RWIN}},
    {127, {0x5D, true, VK_APPS}},
    {183, {0x64, false, VK_F13}},
    {184, {0x65, false, VK_F14}},
    {185, {0x66, false, VK_F15}},
    {186, {0x67, false, VK_F16}},
    {187, {0x68, false, VK_F17}},
    {188, {0x69, false, VK_F18}},
    {189, {0x6A, false, VK_F19}},
    {190, {0x6B, false, VK_F20}},
};

}  // namespace

std::optional<ScanKey> scanKey(uint16_t evdev) {
  for (const Entry& entry : kKeys)
    if (entry.evdev == evdev) return entry.key;
  // The rest of the main block: letters, digits and punctuation.
  if (evdev >= 1 && evdev <= 88) return ScanKey{evdev, false, 0};
  return std::nullopt;
}

}  // namespace win32
