// wayland_sandbox SOCKET: what a sandbox engine (Flatpak) does for its
// sandbox, on the compositor that WAYLAND_DISPLAY names: it listens at
// SOCKET and hands that listener to the compositor through the security
// context protocol, as Flatpak's, so that the compositor treats every
// client that connects there as sandboxed. Prints "ready" once the
// compositor has it, or "none" and ends with status 3 where the compositor
// offers no security context; the listener lasts until its standard input
// ends.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "security-context-v1-client.h"

namespace {

wp_security_context_manager_v1* manager = nullptr;

void onGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wp_security_context_manager_v1_interface.name) == 0)
    manager = static_cast<wp_security_context_manager_v1*>(
        wl_registry_bind(registry, name, &wp_security_context_manager_v1_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = onGlobal, .global_remove = onGlobalRemove};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  if (!manager) {
    std::printf("none\n");
    return 3;
  }
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof address.sun_path) return 1;
  std::strcpy(address.sun_path, argv[1]);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0)
    return 1;
  // The compositor stops listening when the other end of this pipe closes.
  int closing[2];
  if (pipe(closing) != 0) return 1;
  wp_security_context_v1* context = wp_security_context_manager_v1_create_listener(manager, listener, closing[0]);
  close(listener);
  close(closing[0]);
  wp_security_context_v1_set_sandbox_engine(context, "org.flatpak");
  wp_security_context_v1_set_app_id(context, "org.example.Host");
  wp_security_context_v1_set_instance_id(context, "1");
  wp_security_context_v1_commit(context);
  if (wl_display_roundtrip(display) < 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  char chunk[64];
  while (read(0, chunk, sizeof chunk) > 0) {
  }
  close(closing[1]);
  wl_display_disconnect(display);
  return 0;
}
