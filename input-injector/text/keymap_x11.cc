#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>

#include "text/keymap_sources.h"
#include "xconnect/answers.h"
#include "xconnect/refusal.h"

namespace text {

namespace {

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

struct StateDeleter {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

}  // namespace

std::optional<ActiveKeymap> x11Keymap(xkb_context* context, const backend::Deadline& bound, std::string& error) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return std::nullopt;
  xconnect::Probe probe = xconnect::probe(display, bound);
  if (!probe.unanswered.empty()) {
    error = probe.unanswered;
    return std::nullopt;
  }
  std::unique_ptr<xcb_connection_t, ConnectionCloser> connection;
  std::string reason =
      xconnect::openCapturing([&] { connection.reset(xcb_connect(probe.display.c_str(), nullptr)); });
  if (xcb_connection_has_error(connection.get())) {
    if (!reason.empty()) error = xconnect::refusedLine(display, reason);
    return std::nullopt;
  }
  if (!xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
    return std::nullopt;
  int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
  if (device < 0) return std::nullopt;
  ActiveKeymap keymap;
  keymap.keymap.reset(xkb_x11_keymap_new_from_device(context, connection.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap.keymap) return std::nullopt;
  std::unique_ptr<xkb_state, StateDeleter> state(
      xkb_x11_state_new_from_device(keymap.keymap.get(), connection.get(), device));
  if (state) {
    keymap.group = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    keymap.locked = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED);
  }
  keymap.source = std::string("the keymap of X display ") + display;
  return keymap;
}

}  // namespace text
