// Our virtual keyboard on a wlroots compositor: a keymap uploaded before any
// key, and an xkbcommon state on it whose modifiers go with every key that
// changes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wayland/connection.h"
#include "xkb/context.h"

struct wl_seat;
struct xkb_state;
struct zwp_virtual_keyboard_v1;
struct zwp_virtual_keyboard_manager_v1;

namespace wlroots {

class Keyboard {
 public:
  // Creates the device and uploads `keymap` (wayland::seatKeymap()'s text)
  // when it compiles, or else the default keymap: `defaults`, or
  // xkb::defaultKeymap() when that holds none. Null when neither can be
  // made.
  static std::unique_ptr<Keyboard> create(wayland::Connection& connection,
                                          zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat,
                                          const std::string& keymap, xkb::DefaultKeymap defaults = {});
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Whether the seat's own keymap is in use, not the default one.
  bool seatsOwn() const { return seatsOwn_; }
  // Which keymap is in use, in words for the check.
  const std::string& keymapWords() const { return keymapWords_; }
  // Presses or releases the key with this evdev code, then sends the
  // modifiers if the key changed them.
  void key(uint16_t evdev, bool pressed);

 private:
  Keyboard(wayland::Connection& connection) : connection_(connection) {}

  wayland::Connection& connection_;
  zwp_virtual_keyboard_v1* device_ = nullptr;
  xkb::Keymap keymap_;
  xkb_state* state_ = nullptr;
  bool seatsOwn_ = false;
  std::string keymapWords_;
  // The modifiers last sent, as the protocol carries them.
  uint32_t depressed_ = 0, latched_ = 0, locked_ = 0, group_ = 0;
};

}  // namespace wlroots
