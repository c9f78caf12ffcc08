#include "wlroots/keyboard.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "virtual-keyboard-client.h"

namespace wlroots {

namespace {

// xkb keycodes are evdev codes + 8.
constexpr uint32_t kEvdevToXkb = 8;
constexpr uint32_t kPressed = 1, kReleased = 0;

constexpr std::size_t request(int arguments) { return 8 + 4 * static_cast<std::size_t>(arguments); }

// A sealed memory file holding the text, NUL included, read from its
// start; -1 on failure. A compositor may read it rather than map it, and
// the offset is shared with the copy it receives.
int keymapFile(const char* text, std::size_t size) {
  int fd = memfd_create("input-injector-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < size) {
    ssize_t wrote = write(fd, text + done, size - done);
    if (wrote <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(wrote);
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

std::unique_ptr<Keyboard> Keyboard::create(wayland::Connection& connection,
                                           zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat,
                                           const std::string& keymap, xkb::DefaultKeymap defaults) {
  std::unique_ptr<Keyboard> keyboard(new Keyboard(connection));
  if (!keymap.empty() && keymap.back() == '\0') {
    if (xkb::Context context = xkb::silentContext())
      keyboard->keymap_.reset(xkb_keymap_new_from_string(context.get(), keymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS));
  }
  keyboard->seatsOwn_ = keyboard->keymap_ != nullptr;
  if (keyboard->seatsOwn_) {
    keyboard->keymapWords_ = "the seat's keymap";
  } else {
    if (!defaults.keymap) defaults = xkb::defaultKeymap();
    keyboard->keymapWords_ = defaults.words();
    keyboard->keymap_ = std::move(defaults.keymap);
  }
  if (!keyboard->keymap_) return nullptr;
  keyboard->state_ = xkb_state_new(keyboard->keymap_.get());
  if (!keyboard->state_) return nullptr;

  // The seat's own text goes up as it came; the default one as xkbcommon
  // writes it.
  std::string text = keymap;
  if (!keyboard->seatsOwn_) {
    char* written = xkb_keymap_get_as_string(keyboard->keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!written) return nullptr;
    text.assign(written, std::strlen(written) + 1);
    std::free(written);
  }
  int fd = keymapFile(text.data(), text.size());
  if (fd < 0) return nullptr;
  keyboard->device_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
  // The library sends a duplicate of the descriptor.
  zwp_virtual_keyboard_v1_keymap(keyboard->device_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 static_cast<uint32_t>(text.size()));
  close(fd);
  return keyboard;
}

Keyboard::~Keyboard() {
  if (device_) zwp_virtual_keyboard_v1_destroy(device_);
  if (state_) xkb_state_unref(state_);
}

void Keyboard::key(uint16_t evdev, bool pressed) {
  zwp_virtual_keyboard_v1_key(device_, wayland::milliseconds(), evdev, pressed ? kPressed : kReleased);
  std::size_t bytes = request(3);
  xkb_state_update_key(state_, evdev + kEvdevToXkb, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
  uint32_t depressed = xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED);
  uint32_t latched = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED);
  uint32_t locked = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED);
  uint32_t group = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
  if (depressed != depressed_ || latched != latched_ || locked != locked_ || group != group_) {
    zwp_virtual_keyboard_v1_modifiers(device_, depressed, latched, locked, group);
    depressed_ = depressed;
    latched_ = latched;
    locked_ = locked;
    group_ = group;
    bytes += request(4);
  }
  connection_.queued(bytes);
}

}  // namespace wlroots
