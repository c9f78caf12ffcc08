#include <wayland-client.h>

#include <string>

#include "wayland/connection.h"
#include "wayland/seat_keymap.h"
#include "text/keymap_sources.h"

namespace text {

namespace {

void capabilities(void* data, wl_seat*, uint32_t capabilities) { *static_cast<uint32_t*>(data) = capabilities; }
void name(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener = {capabilities, name};

}  // namespace

std::optional<ActiveKeymap> waylandKeymap(xkb_context* context, const backend::Deadline& bound, std::string& error) {
  std::unique_ptr<wayland::Connection> connection = wayland::Connection::open(bound);
  if (!connection) return std::nullopt;
  std::string text;
  if (const wayland::Global* global = connection->find(wl_seat_interface.name)) {
    auto* seat = static_cast<wl_seat*>(connection->bind(*global, &wl_seat_interface, 5));
    uint32_t offered = 0;
    wl_seat_add_listener(seat, &kSeatListener, &offered);
    connection->roundtrip(bound);
    if (offered & WL_SEAT_CAPABILITY_KEYBOARD) text = wayland::seatKeymap(*connection, seat, bound);
    wl_seat_destroy(seat);
  }
  if (connection->silent()) {
    error = connection->unanswered();
    return std::nullopt;
  }
  ActiveKeymap keymap;
  if (!text.empty() && text.back() == '\0')
    keymap.keymap.reset(
        xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (keymap.keymap) {
    keymap.source = "the seat's keymap on the compositor at " + connection->socketPath();
    return keymap;
  }
  // No keyboard on the seat yet: the product's keyboard will bring the
  // default keymap.
  std::string unused;
  std::optional<ActiveKeymap> defaults = namedKeymap(context, "", unused);
  if (defaults) defaults->source += ", the compositor's seat having no keyboard";
  return defaults;
}

}  // namespace text
