#include "keycodes/key_names.h"

#include <cstring>

namespace keys {

namespace {

constexpr Key kKeys[] = {
#include "keycode_table.inc"
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::span<const Key> table() { return kKeys; }

std::optional<Key> keyNamed(std::string_view name) {
  for (const Key& key : kKeys) {
    if (std::strlen(key.name) != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = lower(name[i]) == key.name[i];
    if (same) return key;
  }
  return std::nullopt;
}

}  // namespace keys
