// The keys of keycodes.tsv with their short names, for programs that take
// keys by name (input-injector-text --keys) or search a layout key by key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace keys {

struct Key {
  uint16_t macos;    // macOS virtual keycode
  uint16_t evdev;    // Linux evdev code
  const char* name;  // short lower-case name ("a", "return", "lshift")
};

// Every key of the table, in its order.
std::span<const Key> table();

// The key with this short name, compared without regard to ASCII case, or
// none.
std::optional<Key> keyNamed(std::string_view name);

}  // namespace keys
