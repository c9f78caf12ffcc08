// The libei calls the EIS sender makes, each forwarded to libei, which
// is opened at the first of them rather than linked: only emulated
// input needs it, and a start-up on X loads none of it. Without
// the library no sender is made (ei_new_sender gives none), so no other
// call comes.
#include <libei.h>

#include <cerrno>
#include <cstdarg>

#include "backend/loaded.h"

namespace {

void *library() {
  static void *handle = dlopen("libei.so.1", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The most capabilities one seat is bound to, with room to spare.
constexpr int kMostCapabilities = 16;

}  // namespace

#define INJECTOR_EI(result, name, parameters, arguments, failed) \
  INJECTOR_LOADED(library, result, name, parameters, arguments, failed)

INJECTOR_EI(void, ei_configure_name, (struct ei * ei, const char *name), (ei, name), void())
INJECTOR_EI(void, ei_device_button_button, (struct ei_device * device, uint32_t button, bool is_press),
            (device, button, is_press), void())
INJECTOR_EI(void, ei_device_frame, (struct ei_device * device, uint64_t time), (device, time), void())
INJECTOR_EI(struct ei_region *, ei_device_get_region, (struct ei_device * device, size_t index), (device, index),
            nullptr)
INJECTOR_EI(bool, ei_device_has_capability, (struct ei_device * device, enum ei_device_capability cap), (device, cap),
            false)
INJECTOR_EI(struct ei_keymap *, ei_device_keyboard_get_keymap, (struct ei_device * device), (device), nullptr)
INJECTOR_EI(void, ei_device_keyboard_key, (struct ei_device * device, uint32_t keycode, bool is_press),
            (device, keycode, is_press), void())
INJECTOR_EI(void, ei_device_pointer_motion_absolute, (struct ei_device * device, double x, double y), (device, x, y),
            void())
INJECTOR_EI(struct ei_device *, ei_device_ref, (struct ei_device * device), (device), nullptr)
INJECTOR_EI(void, ei_device_scroll_discrete, (struct ei_device * device, int32_t x, int32_t y), (device, x, y), void())
INJECTOR_EI(void, ei_device_start_emulating, (struct ei_device * device, uint32_t sequence), (device, sequence), void())
INJECTOR_EI(struct ei_device *, ei_device_unref, (struct ei_device * device), (device), nullptr)
INJECTOR_EI(void, ei_dispatch, (struct ei * ei), (ei), void())
INJECTOR_EI(struct ei_device *, ei_event_get_device, (struct ei_event * event), (event), nullptr)
INJECTOR_EI(struct ei_seat *, ei_event_get_seat, (struct ei_event * event), (event), nullptr)
INJECTOR_EI(enum ei_event_type, ei_event_get_type, (struct ei_event * event), (event),
            static_cast<enum ei_event_type>(0))
INJECTOR_EI(struct ei_ping *, ei_event_pong_get_ping, (struct ei_event * event), (event), nullptr)
INJECTOR_EI(struct ei_event *, ei_event_unref, (struct ei_event * event), (event), nullptr)
INJECTOR_EI(struct ei_event *, ei_get_event, (struct ei * ei), (ei), nullptr)
INJECTOR_EI(int, ei_get_fd, (struct ei * ei), (ei), -1)
INJECTOR_EI(int, ei_keymap_get_fd, (struct ei_keymap * keymap), (keymap), -1)
INJECTOR_EI(size_t, ei_keymap_get_size, (struct ei_keymap * keymap), (keymap), 0)
INJECTOR_EI(enum ei_keymap_type, ei_keymap_get_type, (struct ei_keymap * keymap), (keymap),
            static_cast<enum ei_keymap_type>(0))
INJECTOR_EI(void, ei_log_set_handler, (struct ei * ei, ei_log_handler log_handler), (ei, log_handler), void())
INJECTOR_EI(struct ei_ping *, ei_new_ping, (struct ei * ei), (ei), nullptr)
INJECTOR_EI(struct ei *, ei_new_sender, (void *user_data), (user_data), nullptr)
INJECTOR_EI(uint64_t, ei_now, (struct ei * ei), (ei), 0)
INJECTOR_EI(void, ei_ping, (struct ei_ping * ping), (ping), void())
INJECTOR_EI(struct ei_ping *, ei_ping_unref, (struct ei_ping * ei_ping), (ei_ping), nullptr)
INJECTOR_EI(uint32_t, ei_region_get_height, (struct ei_region * region), (region), 0)
INJECTOR_EI(const char *, ei_region_get_mapping_id, (struct ei_region * region), (region), nullptr)
INJECTOR_EI(double, ei_region_get_physical_scale, (struct ei_region * region), (region), 0)
INJECTOR_EI(uint32_t, ei_region_get_width, (struct ei_region * region), (region), 0)
INJECTOR_EI(uint32_t, ei_region_get_x, (struct ei_region * region), (region), 0)
INJECTOR_EI(uint32_t, ei_region_get_y, (struct ei_region * region), (region), 0)
INJECTOR_EI(struct ei_seat *, ei_seat_ref, (struct ei_seat * seat), (seat), nullptr)
INJECTOR_EI(struct ei_seat *, ei_seat_unref, (struct ei_seat * seat), (seat), nullptr)
INJECTOR_EI(int, ei_setup_backend_fd, (struct ei * ei, int fd), (ei, fd), -ENOSYS)
INJECTOR_EI(struct ei *, ei_unref, (struct ei * ei), (ei), nullptr)

// Variadic: the capabilities up to the sentinel, passed on with the
// sentinel after them all (the library reads to the first).
void ei_seat_bind_capabilities(struct ei_seat *seat, ...) {
  static auto *call =
      backend::loadedFunction<decltype(ei_seat_bind_capabilities)>(library(), "ei_seat_bind_capabilities");
  if (!call) return;
  int capabilities[kMostCapabilities] = {};
  va_list list;
  va_start(list, seat);
  for (int i = 0; i < kMostCapabilities; ++i)
    if ((capabilities[i] = va_arg(list, int)) == 0) break;
  va_end(list);
  const int *c = capabilities;
  call(seat, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14], c[15],
       nullptr);
}
