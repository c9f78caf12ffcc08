#include "xkb/modifiers.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace xkb {

namespace {

// xkb keycodes are evdev codes + 8.
constexpr uint32_t kEvdevToXkb = 8;

class State final : public Modifiers {
 public:
  explicit State(xkb_state* state) : state_(state) {}
  ~State() override { xkb_state_unref(state_); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Serialized key(uint16_t evdev, bool pressed) override {
    xkb_state_update_key(state_, evdev + kEvdevToXkb, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    return {xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)};
  }

 private:
  xkb_state* state_;
};

class Table final : public Modifiers {
 public:
  explicit Table(std::span<const ModifierKey> keys) : keys_(keys), held_(keys.size()) {}

  Serialized key(uint16_t evdev, bool pressed) override {
    auto found = std::ranges::find(keys_, evdev, &ModifierKey::evdev);
    if (found == keys_.end()) return now();
    const ModifierKey& k = *found;
    Held& held = held_[static_cast<std::size_t>(found - keys_.begin())];
    if (pressed) {
      // A key already held only counts one more press.
      if (held.presses++ > 0) return now();
      if (k.kind == ModifierKey::lock) {
        held.wasLocked = locked_ & k.mask;
        locked_ |= k.mask;
      }
      for (uint32_t bit = 0; bit < 32; ++bit)
        if (k.mask & (1u << bit)) ++keysHolding_[bit];
      base_ |= k.mask;
      return now();
    }
    if (held.presses == 0 || --held.presses > 0) return now();
    for (uint32_t bit = 0; bit < 32; ++bit) {
      if (!(k.mask & (1u << bit))) continue;
      if (keysHolding_[bit] > 0) --keysHolding_[bit];
      if (keysHolding_[bit] == 0) base_ &= ~(1u << bit);
    }
    if (k.kind == ModifierKey::lock) locked_ &= ~held.wasLocked;
    return now();
  }

 private:
  struct Held {
    int presses = 0;
    // Of its modifiers, those locked when it was pressed.
    uint32_t wasLocked = 0;
  };

  Serialized now() const { return {base_, 0, locked_, 0}; }

  std::span<const ModifierKey> keys_;
  std::vector<Held> held_;
  // How many held keys set each modifier.
  std::array<int, 32> keysHolding_{};
  uint32_t base_ = 0, locked_ = 0;
};

// Each code's press and release from a fresh state, read as a table's key;
// false when one does something else.
bool derive(xkb_keymap* keymap, std::span<const uint16_t> codes, std::vector<ModifierKey>& keys) {
  for (uint16_t code : codes) {
    auto state = stateOn(keymap);
    Serialized down = state->key(code, true), up = state->key(code, false);
    if (down == Serialized{} && up == Serialized{}) continue;
    if (down.depressed && !down.latched && !down.group && up == Serialized{} && !down.locked)
      keys.push_back({code, ModifierKey::set, down.depressed});
    else if (down.depressed && down.locked == down.depressed && !down.latched && !down.group &&
             up == Serialized{0, 0, down.depressed, 0})
      keys.push_back({code, ModifierKey::lock, down.depressed});
    else
      return false;
  }
  return true;
}

// Whether the table gives what xkbcommon's state gives after every key of
// `events` (evdev code, pressed).
bool agree(xkb_keymap* keymap, std::span<const ModifierKey> keys,
           const std::vector<std::pair<uint16_t, bool>>& events) {
  auto state = stateOn(keymap);
  auto table = fromTable(keys);
  for (auto [code, pressed] : events)
    if (state->key(code, pressed) != table->key(code, pressed)) return false;
  return true;
}

// The table against xkbcommon: from every hold of the modifier keys after
// any of the locks were toggled, each key pressed twice and released
// three times; then a long stream of random presses and releases.
bool verify(xkb_keymap* keymap, std::span<const ModifierKey> keys, std::span<const uint16_t> codes) {
  std::vector<uint16_t> locks, all;
  for (const auto& k : keys) {
    all.push_back(k.evdev);
    if (k.kind == ModifierKey::lock) locks.push_back(k.evdev);
  }
  std::size_t n = all.size();
  // Every hold of more would take too long to try: such a keymap is
  // compiled instead.
  if (n > 12) return false;
  for (uint32_t toggled = 0; toggled < (1u << locks.size()); ++toggled) {
    for (uint64_t held = 0; held < (uint64_t{1} << n); ++held) {
      for (uint16_t code : codes) {
        std::vector<std::pair<uint16_t, bool>> events;
        for (std::size_t i = 0; i < locks.size(); ++i)
          if (toggled & (1u << i)) events.insert(events.end(), {{locks[i], true}, {locks[i], false}});
        for (std::size_t i = 0; i < n; ++i)
          if (held & (uint64_t{1} << i)) events.push_back({all[i], true});
        events.insert(events.end(), {{code, true}, {code, true}, {code, false}, {code, false}, {code, false}});
        for (std::size_t i = n; i-- > 0;)
          if (held & (uint64_t{1} << i)) events.push_back({all[i], false});
        if (!agree(keymap, keys, events)) return false;
      }
    }
  }
  std::vector<std::pair<uint16_t, bool>> events;
  uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(seed >> 33);
  };
  for (int i = 0; i < 200'000; ++i) {
    bool modifier = !all.empty() && next() % 2;
    uint16_t code = modifier ? all[next() % all.size()] : codes[next() % codes.size()];
    events.push_back({code, next() % 2 == 0});
  }
  return agree(keymap, keys, events);
}

}  // namespace

std::unique_ptr<Modifiers> stateOn(xkb_keymap* keymap) {
  xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
  if (!state) return nullptr;
  return std::make_unique<State>(state);
}

std::unique_ptr<Modifiers> fromTable(std::span<const ModifierKey> keys) { return std::make_unique<Table>(keys); }

std::optional<std::vector<ModifierKey>> tableOf(xkb_keymap* keymap, std::span<const uint16_t> codes) {
  std::vector<ModifierKey> keys;
  if (!keymap || codes.empty() || !derive(keymap, codes, keys) || !verify(keymap, keys, codes)) return std::nullopt;
  return keys;
}

}  // namespace xkb
