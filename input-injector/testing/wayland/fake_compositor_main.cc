// A Wayland compositor of the test's own, built on libwayland-server from the
// protocols' descriptions, for the faults no real compositor shows on
// purpose. It offers a seat with a pointer and a keyboard and the wlroots
// virtual pointer and keyboard managers, prints "ready" once it listens, and
// then one line for every input request a client makes:
//   button BUTTON STATE / motion X Y XEXTENT YEXTENT / key KEY STATE
//
// Usage: fake_wayland_compositor DIR MODE
//   DIR   the runtime directory; it listens on DIR/wayland-0
//   MODE  plain          behaves
//         short-keymap   states a keyboard keymap far larger than its file
//         protocol-error answers every new client with a protocol error
//         bare           offers the seat alone, as a compositor without
//                        the wlroots protocols
//         seatless       offers the managers and no seat, and makes none
//                        for a virtual pointer
//         outputs        behaves, with one output of 1280x1024 at 0,0;
//                        a line "replace W H" on its standard input takes
//                        every output away and adds one of W x H at 0,0
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "virtual-keyboard-server.h"
#include "virtual-pointer-server.h"

namespace {

enum class Mode { plain, shortKeymap, protocolError, bare, outputs, seatless };
Mode mode = Mode::plain;

// A keymap that compiles, in a file of exactly its bytes.
constexpr char kKeymap[] =
    "xkb_keymap { xkb_keycodes { include \"evdev\" }; xkb_types { include \"complete\" }; "
    "xkb_compat { include \"complete\" }; xkb_symbols { include \"pc+us\" }; };";

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// wl_keyboard: sends its keymap at once.
const struct wl_keyboard_interface kKeyboard = {.release = destroyResource};

int keymapFd() {
  char path[] = "/tmp/fake-keymap-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  unlink(path);
  std::size_t length = sizeof kKeymap;
  // The short one holds only the keymap's first bytes.
  if (mode == Mode::shortKeymap) length = 16;
  if (write(fd, kKeymap, length) != static_cast<ssize_t>(length)) {
    close(fd);
    return -1;
  }
  return fd;
}

void getKeyboard(wl_client* client, wl_resource* seat, uint32_t id) {
  wl_resource* keyboard = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
  wl_resource_set_implementation(keyboard, &kKeyboard, nullptr, nullptr);
  int fd = keymapFd();
  uint32_t size = sizeof kKeymap;
  if (mode == Mode::shortKeymap) size = 1 << 20;
  wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  close(fd);
}

void setCursor(wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {}
const struct wl_pointer_interface kPointer = {.set_cursor = setCursor, .release = destroyResource};
void getPointer(wl_client* client, wl_resource* seat, uint32_t id) {
  wl_resource* pointer = wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(seat), id);
  wl_resource_set_implementation(pointer, &kPointer, nullptr, nullptr);
}
void getTouch(wl_client* client, wl_resource*, uint32_t) { wl_client_post_no_memory(client); }
const struct wl_seat_interface kSeat = {
    .get_pointer = getPointer, .get_keyboard = getKeyboard, .get_touch = getTouch, .release = destroyResource};

void bindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(seat, &kSeat, nullptr, nullptr);
  wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD);
  if (version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(seat, "seat0");
}

// The virtual pointer: what it is asked, printed.
void motion(wl_client*, wl_resource*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void motionAbsolute(wl_client*, wl_resource*, uint32_t, uint32_t x, uint32_t y, uint32_t xExtent, uint32_t yExtent) {
  say("motion " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(xExtent) + " " +
      std::to_string(yExtent));
}
void button(wl_client*, wl_resource*, uint32_t, uint32_t button, uint32_t state) {
  say("button " + std::to_string(button) + " " + std::to_string(state));
}
void axis(wl_client*, wl_resource*, uint32_t, uint32_t, wl_fixed_t) {}
void frame(wl_client*, wl_resource*) {}
void axisSource(wl_client*, wl_resource*, uint32_t) {}
void axisStop(wl_client*, wl_resource*, uint32_t, uint32_t) {}
void axisDiscrete(wl_client*, wl_resource*, uint32_t, uint32_t, wl_fixed_t, int32_t) {}
const struct zwlr_virtual_pointer_v1_interface kVirtualPointer = {
    .motion = motion,
    .motion_absolute = motionAbsolute,
    .button = button,
    .axis = axis,
    .frame = frame,
    .axis_source = axisSource,
    .axis_stop = axisStop,
    .axis_discrete = axisDiscrete,
    .destroy = destroyResource,
};
void createPointer(wl_client* client, wl_resource* manager, wl_resource*, uint32_t id) {
  wl_resource* pointer =
      wl_resource_create(client, &zwlr_virtual_pointer_v1_interface, wl_resource_get_version(manager), id);
  wl_resource_set_implementation(pointer, &kVirtualPointer, nullptr, nullptr);
}
void createPointerWithOutput(wl_client* client, wl_resource* manager, wl_resource* seat, wl_resource*, uint32_t id) {
  createPointer(client, manager, seat, id);
}
const struct zwlr_virtual_pointer_manager_v1_interface kPointerManager = {
    .create_virtual_pointer = createPointer,
    .destroy = destroyResource,
    .create_virtual_pointer_with_output = createPointerWithOutput,
};
void bindPointerManager(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* manager =
      wl_resource_create(client, &zwlr_virtual_pointer_manager_v1_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(manager, &kPointerManager, nullptr, nullptr);
}

// The virtual keyboard: its keymap is taken on trust, its keys printed.
void keymap(wl_client*, wl_resource*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void key(wl_client*, wl_resource*, uint32_t, uint32_t key, uint32_t state) {
  say("key " + std::to_string(key) + " " + std::to_string(state));
}
void modifiers(wl_client*, wl_resource*, uint32_t, uint32_t, uint32_t, uint32_t) {}
const struct zwp_virtual_keyboard_v1_interface kVirtualKeyboard = {
    .keymap = keymap, .key = key, .modifiers = modifiers, .destroy = destroyResource};
void createKeyboard(wl_client* client, wl_resource* manager, wl_resource*, uint32_t id) {
  wl_resource* keyboard =
      wl_resource_create(client, &zwp_virtual_keyboard_v1_interface, wl_resource_get_version(manager), id);
  wl_resource_set_implementation(keyboard, &kVirtualKeyboard, nullptr, nullptr);
}
const struct zwp_virtual_keyboard_manager_v1_interface kKeyboardManager = {.create_virtual_keyboard =
                                                                               createKeyboard};
void bindKeyboardManager(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* manager =
      wl_resource_create(client, &zwp_virtual_keyboard_manager_v1_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(manager, &kKeyboardManager, nullptr, nullptr);
}

// The outputs: each global's size, told on every bind.
struct Output {
  wl_global* global;
  int32_t width, height;
};
std::vector<Output*> outputs;
wl_display* server = nullptr;

const struct wl_output_interface kOutput = {.release = destroyResource};
void bindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
  auto* output = static_cast<Output*>(data);
  wl_resource* resource = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(resource, &kOutput, nullptr, nullptr);
  wl_output_send_geometry(resource, 0, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake",
                          WL_OUTPUT_TRANSFORM_NORMAL);
  wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, output->width, output->height, 60000);
  if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(resource, 1);
  if (version >= WL_OUTPUT_NAME_SINCE_VERSION) wl_output_send_name(resource, "FAKE-1");
  if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(resource);
}
void addOutput(int32_t width, int32_t height) {
  auto* output = new Output{nullptr, width, height};
  output->global = wl_global_create(server, &wl_output_interface, 4, output, bindOutput);
  outputs.push_back(output);
}

// Commands on standard input, a line each.
std::string pending;
int onCommand(int fd, uint32_t, void*) {
  char chunk[256];
  ssize_t got = read(fd, chunk, sizeof chunk);
  if (got <= 0) return 0;
  pending.append(chunk, static_cast<std::size_t>(got));
  for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
    int width = 0, height = 0;
    if (std::sscanf(pending.substr(0, end).c_str(), "replace %d %d", &width, &height) == 2) {
      // Globals are removed from every client; their resources live on.
      for (Output* output : outputs) wl_global_destroy(output->global);
      outputs.clear();
      addOutput(width, height);
      wl_display_flush_clients(server);
      say("replaced");
    }
  }
  return 0;
}

// A client is refused before it can ask anything.
void onClient(wl_listener*, void* data) {
  auto* client = static_cast<wl_client*>(data);
  if (mode == Mode::protocolError)
    wl_resource_post_error(wl_client_get_object(client, 1), WL_DISPLAY_ERROR_IMPLEMENTATION,
                           "the test's compositor refuses every client");
}
wl_listener clientListener = {.link = {}, .notify = onClient};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string modeName = argv[2];
  if (modeName == "short-keymap") mode = Mode::shortKeymap;
  else if (modeName == "protocol-error") mode = Mode::protocolError;
  else if (modeName == "bare") mode = Mode::bare;
  else if (modeName == "outputs") mode = Mode::outputs;
  else if (modeName == "seatless") mode = Mode::seatless;
  else if (modeName != "plain") return 2;
  setenv("XDG_RUNTIME_DIR", argv[1], 1);
  wl_display* display = server = wl_display_create();
  if (!display || wl_display_add_socket(display, "wayland-0") != 0) return 1;
  wl_display_add_client_created_listener(display, &clientListener);
  if (mode != Mode::seatless) wl_global_create(display, &wl_seat_interface, 7, nullptr, bindSeat);
  if (mode != Mode::bare) {
    wl_global_create(display, &zwlr_virtual_pointer_manager_v1_interface, 2, nullptr, bindPointerManager);
    wl_global_create(display, &zwp_virtual_keyboard_manager_v1_interface, 1, nullptr, bindKeyboardManager);
  }
  if (mode == Mode::outputs) {
    addOutput(1280, 1024);
    wl_event_loop_add_fd(wl_display_get_event_loop(display), 0, WL_EVENT_READABLE, onCommand, nullptr);
  }
  say("ready");
  wl_display_run(display);
  return 0;
}
