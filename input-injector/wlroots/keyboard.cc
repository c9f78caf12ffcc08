#include "wlroots/keyboard.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "virtual-keyboard-client.h"

namespace wlroots {

namespace {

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
                                           xkb::Upload upload) {
  if (!upload.modifiers) return nullptr;
  std::unique_ptr<Keyboard> keyboard(new Keyboard(connection));
  keyboard->modifiers_ = std::move(upload.modifiers);
  keyboard->keymapWords_ = std::move(upload.words);
  int fd = keymapFile(upload.text.data(), upload.text.size());
  if (fd < 0) return nullptr;
  keyboard->device_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
  // The library sends a duplicate of the descriptor.
  zwp_virtual_keyboard_v1_keymap(keyboard->device_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 static_cast<uint32_t>(upload.text.size()));
  close(fd);
  return keyboard;
}

Keyboard::~Keyboard() {
  if (device_) zwp_virtual_keyboard_v1_destroy(device_);
}

void Keyboard::key(uint16_t evdev, bool pressed) {
  zwp_virtual_keyboard_v1_key(device_, wayland::milliseconds(), evdev, pressed ? kPressed : kReleased);
  std::size_t bytes = request(3);
  xkb::Serialized now = modifiers_->key(evdev, pressed);
  if (now != sent_) {
    zwp_virtual_keyboard_v1_modifiers(device_, now.depressed, now.latched, now.locked, now.group);
    sent_ = now;
    bytes += request(4);
  }
  connection_.queued(bytes);
}

}  // namespace wlroots
