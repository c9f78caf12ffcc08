/* The reference Wayland client: the least a program can do to post pointer
 * moves through a wlroots compositor's virtual pointer. It is the yardstick
 * for input-injector's wlroots backend.
 *
 *   wayland_ref WIDTH HEIGHT   reads "M x y" lines from stdin and posts each
 *                              as an absolute motion in a layout of WIDTH x
 *                              HEIGHT pixels, with one flush per event
 *
 * Lines that are not "M x y" are skipped. At the end one round trip waits
 * until the compositor has handled everything. Exits 1 when it cannot
 * connect or the compositor lacks the protocol. */
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "virtual-pointer-client.h"

static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *manager;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

/* Sends what is queued, waiting while the socket is full. */
static int flush(struct wl_display *display) {
  while (wl_display_flush(display) < 0) {
    if (errno != EAGAIN) return -1;
    struct pollfd writable = {wl_display_get_fd(display), POLLOUT, 0};
    poll(&writable, 1, -1);
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  uint32_t width = (uint32_t)atol(argv[1]), height = (uint32_t)atol(argv[2]);
  struct wl_display *display = wl_display_connect(NULL);
  if (!display) return 1;
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, NULL);
  wl_display_roundtrip(display);
  if (!seat || !manager) return 1;
  struct zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  char line[256];
  uint32_t time = 0;
  while (fgets(line, sizeof line, stdin)) {
    if (line[0] != 'M' || line[1] != ' ') continue;
    char *end;
    long x = strtol(line + 2, &end, 10);
    long y = strtol(end, NULL, 10);
    zwlr_virtual_pointer_v1_motion_absolute(pointer, ++time, (uint32_t)x, (uint32_t)y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer);
    if (flush(display) < 0) return 1;
  }
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
