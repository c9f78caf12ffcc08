// Windows: the keyboard layout of the foreground window's thread, which is
// where SendInput's keys go. VkKeyScanExW gives a character's virtual key
// and shift state; the virtual key's scan code finds the macOS keycode in
// the keycode table.
#include <windows.h>

#include <cstdio>

#include "keycodes/key_names.h"
#include "win32/keys.h"
#include "text/layout.h"

namespace text {

namespace {

// Left Shift, Control and Option (Alt); Control with Alt is AltGr.
constexpr uint16_t kShift = 56, kControl = 59, kAlt = 58;

class WindowsLayout : public Layout {
 public:
  explicit WindowsLayout(HKL layout) : layout_(layout) {}

  std::vector<Stroke> strokes(char32_t c) const override {
    std::optional<Stroke> found = stroke(c);
    return found ? std::vector<Stroke>{*found} : std::vector<Stroke>{};
  }

  std::string source() const override {
    char language[8];
    std::snprintf(language, sizeof language, "%04x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(layout_) & 0xffff));
    return std::string("the foreground window's keyboard layout (language ") + language + ")";
  }

 private:
  std::optional<Stroke> stroke(char32_t c) const {
    if (c > 0xffff) return std::nullopt;
    SHORT found = VkKeyScanExW(static_cast<WCHAR>(c), layout_);
    if (found == -1) return std::nullopt;
    UINT vk = LOBYTE(found), shifts = HIBYTE(found);
    if (shifts & ~7u) return std::nullopt;  // Hankaku and the other rare shift states
    // Caps Lock inverts Shift on the letters; Shift with it types the lower case.
    if ((GetKeyState(VK_CAPITAL) & 1) && vk >= 'A' && vk <= 'Z') shifts ^= 1;
    UINT scan = MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC_EX, layout_);
    if (scan == 0) return std::nullopt;
    std::optional<uint16_t> key = keycodeOfScan(static_cast<uint16_t>(scan & 0xff), (scan & 0xff00) == 0xe000);
    if (!key) return std::nullopt;
    Stroke stroke;
    stroke.key = *key;
    if (shifts & 2) stroke.modifiers.push_back(kControl);
    if (shifts & 4) stroke.modifiers.push_back(kAlt);
    if (shifts & 1) stroke.modifiers.push_back(kShift);
    return stroke;
  }

  // The table's key with this scan code; the main block first, as it comes
  // first in the table's order of keycodes.
  static std::optional<uint16_t> keycodeOfScan(uint16_t scan, bool extended) {
    for (const keys::Key& key : keys::table())
      if (std::optional<win32::ScanKey> candidate = win32::scanKey(key.evdev))
        if (candidate->scan == scan && candidate->extended == extended) return key.macos;
    return std::nullopt;
  }

  HKL layout_;
};

}  // namespace

std::unique_ptr<Layout> openLayout(const std::string& named, std::string& error) {
  if (!named.empty()) {
    error = "--layout names xkb layouts, which only Linux has; Windows types in the foreground window's layout";
    return nullptr;
  }
  HWND window = GetForegroundWindow();
  DWORD thread = window ? GetWindowThreadProcessId(window, nullptr) : 0;
  return std::make_unique<WindowsLayout>(GetKeyboardLayout(thread));
}

}  // namespace text
