#include "core/key.h"

#include "core/numbers.h"

namespace injector {

namespace {

constexpr int64_t kFirstModifier = 54;

// Keycodes 54 to 62, in order: right and left Command, left Shift, Caps
// Lock, left Option, left Control, right Shift, right Option, right Control.
constexpr CGEventFlags kModifiers[] = {
    kCGEventFlagMaskCommand, kCGEventFlagMaskCommand,   kCGEventFlagMaskShift,
    kCGEventFlagMaskAlphaShift, kCGEventFlagMaskAlternate, kCGEventFlagMaskControl,
    kCGEventFlagMaskShift,   kCGEventFlagMaskAlternate, kCGEventFlagMaskControl,
};

constexpr int64_t kLastModifier = kFirstModifier + std::size(kModifiers) - 1;

// CGKeyCode is 16 bits wide; a keycode beyond it names no key at all.
constexpr int64_t kLargestKeycode = 65535;

}  // namespace

std::optional<CGEventFlags> modFlag(int64_t keycode) {
  if (keycode < kFirstModifier || keycode > kLastModifier) return std::nullopt;
  return kModifiers[keycode - kFirstModifier];
}

void keyCommand(State& state, Words words) {
  auto keycode = parseInteger<int64_t>(words[1]);
  if (!keycode) return;
  bool pressed = words[2] == "1";
  if (auto mask = modFlag(*keycode)) {
    state.flags = pressed ? (state.flags | *mask) : (state.flags & ~*mask);
  }
  if (*keycode < 0 || *keycode > kLargestKeycode) return;
  CGEventRef event =
      CGEventCreateKeyboardEvent(state.source, static_cast<CGKeyCode>(*keycode), pressed);
  if (!event) return;
  CGEventSetFlags(event, state.flags);
  post(event);
}

}  // namespace injector
