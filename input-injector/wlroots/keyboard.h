// Our virtual keyboard on a wlroots compositor: a keymap uploaded before any
// key, and the modifiers followed on it, which go with every key that
// changes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wayland/connection.h"
#include "xkb/modifiers.h"
#include "xkb/upload.h"

struct wl_seat;
struct zwp_virtual_keyboard_v1;
struct zwp_virtual_keyboard_manager_v1;

namespace wlroots {

class Keyboard {
 public:
  // Creates the device and uploads the keymap. Null when the upload holds
  // none.
  static std::unique_ptr<Keyboard> create(wayland::Connection& connection,
                                          zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat,
                                          xkb::Upload upload);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Which keymap is in use, in words for the check.
  const std::string& keymapWords() const { return keymapWords_; }
  // Presses or releases the key with this evdev code, then sends the
  // modifiers if the key changed them.
  void key(uint16_t evdev, bool pressed);

 private:
  Keyboard(wayland::Connection& connection) : connection_(connection) {}

  wayland::Connection& connection_;
  zwp_virtual_keyboard_v1* device_ = nullptr;
  std::unique_ptr<xkb::Modifiers> modifiers_;
  std::string keymapWords_;
  // The modifiers last sent.
  xkb::Serialized sent_;
};

}  // namespace wlroots
