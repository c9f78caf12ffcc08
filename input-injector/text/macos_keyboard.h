// The few calls of the macOS keyboard layout services that
// input-injector-text makes (Carbon's Text Input Sources and Unicode
// Utilities), declared as the program needs them, so that the same file
// builds in the cross-compile check, which has no macOS SDK.
#pragma once

#include <cstdint>

extern "C" {

using TISInputSourceRef = const struct __TISInputSource*;
using CFStringRef = const struct __CFString*;
using CFDataRef = const struct __CFData*;
struct UCKeyboardLayout;

TISInputSourceRef TISCopyCurrentKeyboardLayoutInputSource(void);
void* TISGetInputSourceProperty(TISInputSourceRef source, CFStringRef key);
extern const CFStringRef kTISPropertyUnicodeKeyLayoutData;
const uint8_t* CFDataGetBytePtr(CFDataRef data);
void CFRelease(const void* object);
uint8_t LMGetKbdType(void);
int32_t UCKeyTranslate(const UCKeyboardLayout* layout, uint16_t virtualKeyCode, uint16_t keyAction,
                       uint32_t modifierKeyState, uint32_t keyboardType, uint32_t keyTranslateOptions,
                       uint32_t* deadKeyState, unsigned long maxStringLength, unsigned long* actualStringLength,
                       uint16_t unicodeString[]);
}

namespace macos_keyboard {

constexpr uint16_t kKeyActionDown = 0;
// UCKeyTranslate's modifier state: the event modifiers shifted right by 8.
constexpr uint32_t kShift = 0x02;
constexpr uint32_t kOption = 0x08;
// kUCKeyTranslateNoDeadKeysMask: a dead key gives nothing, not its state.
constexpr uint32_t kNoDeadKeys = 1;

}  // namespace macos_keyboard
