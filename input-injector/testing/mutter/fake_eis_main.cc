// An EIS server of the test's own, built on libeis, for the faults no real
// mutter shows on purpose. It listens on the socket at PATH, prints "ready"
// once it does, offers each client that it lets in one seat with a
// keyboard (no pointer) and prints each key it gets as "key CODE 1|0".
//
// Usage: fake_eis MODE PATH
//   keymap          the keyboard's keymap is whole (US), its size as stated
//   keymap-short    the keymap's file holds whole pages of the text, but
//                   not all the size stated, and no NUL: a reader that
//                   maps it runs into the pages past its end
//   keymap-shrinks  the file is whole when the keyboard is added and
//                   emptied before it is resumed
//   closes          exits when the first client knocks, before it takes
//                   the connection
//   refuses         disconnects each client at once when its handshake
//                   has come in
//   drops           exits without a word when a client's handshake has
//                   come in
#include <libeis.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xkb/context.h"

namespace {

enum class Mode { keymap, keymapShort, keymapShrinks, closes, refuses, drops };

bool modeFrom(const std::string& word, Mode& mode) {
  if (word == "keymap") mode = Mode::keymap;
  else if (word == "keymap-short") mode = Mode::keymapShort;
  else if (word == "keymap-shrinks") mode = Mode::keymapShrinks;
  else if (word == "closes") mode = Mode::closes;
  else if (word == "refuses") mode = Mode::refuses;
  else if (word == "drops") mode = Mode::drops;
  else return false;
  return true;
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The US keymap as text with its final NUL, as a compositor hands it over.
std::string keymapText() {
  xkb::Context context = xkb::silentContext();
  if (!context) return "";
  xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb::Keymap keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return "";
  char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return "";
  std::string whole(text, std::strlen(text) + 1);
  std::free(text);
  return whole;
}

// A file holding `bytes`; -1 when it cannot be made.
int fileOf(const std::string& bytes) {
  int fd = memfd_create("fake-eis-keymap", MFD_CLOEXEC);
  if (fd < 0) return -1;
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return fd;
}

class Server {
 public:
  Server(Mode mode, std::string keymap) : mode_(mode), keymap_(std::move(keymap)) {}

  void handle(eis_event* event) {
    switch (eis_event_get_type(event)) {
      case EIS_EVENT_CLIENT_CONNECT: {
        eis_client* client = eis_event_get_client(event);
        if (mode_ == Mode::drops) _exit(0);
        if (mode_ == Mode::refuses || !eis_client_is_sender(client)) {
          eis_client_disconnect(client);
          break;
        }
        eis_client_connect(client);
        eis_seat* seat = eis_client_new_seat(client, "seat0");
        eis_seat_configure_capability(seat, EIS_DEVICE_CAP_KEYBOARD);
        eis_seat_add(seat);
        eis_seat_unref(seat);
        break;
      }
      case EIS_EVENT_CLIENT_DISCONNECT:
        eis_client_disconnect(eis_event_get_client(event));
        break;
      case EIS_EVENT_SEAT_BIND:
        if (eis_event_seat_has_capability(event, EIS_DEVICE_CAP_KEYBOARD)) addKeyboard(eis_event_get_seat(event));
        break;
      case EIS_EVENT_KEYBOARD_KEY:
        say("key " + std::to_string(eis_event_keyboard_get_key(event)) + " " +
            (eis_event_keyboard_get_key_is_press(event) ? "1" : "0"));
        break;
      default:
        break;
    }
  }

 private:
  void addKeyboard(eis_seat* seat) {
    eis_device* device = eis_seat_new_device(seat);
    eis_device_configure_name(device, "fake keyboard");
    eis_device_configure_capability(device, EIS_DEVICE_CAP_KEYBOARD);
    // The size stated is always the whole keymap's; the file holds less
    // where the mode says so.
    int fd = fileOf(mode_ == Mode::keymapShort ? keymap_.substr(0, shortSize()) : keymap_);
    if (fd >= 0) {
      eis_keymap* keymap = eis_device_new_keymap(device, EIS_KEYMAP_TYPE_XKB, fd, keymap_.size());
      if (keymap) {
        eis_keymap_add(keymap);
        eis_keymap_unref(keymap);
      }
    }
    eis_device_add(device);
    if (fd >= 0) {
      // The client's copy of the descriptor names the same file: emptied
      // now, it is empty for the client too, before it can use the device.
      if (mode_ == Mode::keymapShrinks && ftruncate(fd, 0) != 0) say("could not empty the keymap");
      close(fd);
    }
    eis_device_resume(device);
    eis_device_unref(device);
  }

  // Half the keymap, down to whole pages.
  std::size_t shortSize() const {
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return keymap_.size() / 2 / page * page;
  }

  Mode mode_;
  std::string keymap_;
};

}  // namespace

int main(int argc, char** argv) {
  Mode mode;
  if (argc != 3 || !modeFrom(argv[1], mode)) {
    std::fprintf(stderr, "usage: fake_eis keymap|keymap-short|keymap-shrinks|closes|refuses|drops PATH\n");
    return 2;
  }
  std::string keymap = keymapText();
  if (keymap.empty()) {
    std::fprintf(stderr, "fake_eis: the US keymap does not compile\n");
    return 1;
  }
  eis* context = eis_new(nullptr);
  if (!context || eis_setup_backend_socket(context, argv[2]) != 0) {
    std::fprintf(stderr, "fake_eis: cannot listen on %s\n", argv[2]);
    return 1;
  }
  Server server(mode, keymap);
  say("ready");
  for (;;) {
    pollfd fd{eis_get_fd(context), POLLIN, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR) return 1;
    // Only the listening socket can be ready before the first client.
    if (mode == Mode::closes) _exit(0);
    eis_dispatch(context);
    while (eis_event* event = eis_get_event(context)) {
      server.handle(event);
      eis_event_unref(event);
    }
  }
}
