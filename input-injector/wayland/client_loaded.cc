// The libwayland-client calls the product makes, each forwarded to the
// library, which is opened at the first call that needs a compositor
// rather than linked: a start-up on X, with no compositor in the
// environment, loads none of it (nor libffi, which it needs). Without the
// library no compositor connects.
//
// The core protocol's interfaces are the product's own, made from the
// protocol description (wayland.xml); the requests' glue, inline in the
// protocol headers, calls the variadic wl_proxy_marshal_flags, which no
// function pointer can forward: it is defined here on the array form, its
// arguments read by the request's signature, as the library reads them.
// The signature is the proxy's interface's; each proxy made here is tagged
// with its interface (whose first member, the name, the tag points at),
// and the one proxy not made here is the display.
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include "backend/loaded.h"

namespace {

// The library once opened, and the log handler set before it was, for
// when it is.
void* opened = nullptr;
wl_log_func_t logHandler = nullptr;

void setLogHandler() {
  if (auto* set = backend::loadedFunction<decltype(wl_log_set_handler_client)>(opened, "wl_log_set_handler_client"))
    set(logHandler);
}

// Bound lazily, as a linked library is: a start-up calls a few dozen of
// its functions, and binding all of them (and libffi's) at the opening
// cost a one-line run on sway a sixteenth of its instructions.
void* library() {
  static void* handle = [] {
    opened = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (logHandler) setLogHandler();
    return opened;
  }();
  return handle;
}

// Whether libwayland-client could find a socket to connect to by `name`: a
// socket handed over (WAYLAND_SOCKET), a path, or a name in the runtime
// directory. Where it could not, it is not opened to find that out.
bool mayConnect(const char* name) {
  const char* display = name ? name : std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return std::getenv("WAYLAND_SOCKET") || (display && display[0] == '/') || (runtime && *runtime);
}

// The most arguments a request of the protocols the product speaks has,
// with room to spare (the library's own bound is 20).
constexpr int kMostArguments = 20;

const wl_interface* interfaceOf(wl_proxy* proxy) {
  static auto* tagOf = backend::loadedFunction<decltype(wl_proxy_get_tag)>(library(), "wl_proxy_get_tag");
  const char* const* tag = tagOf ? tagOf(proxy) : nullptr;
  return tag ? reinterpret_cast<const wl_interface*>(tag) : &wl_display_interface;
}

}  // namespace

#define INJECTOR_WAYLAND(result, name, parameters, arguments, failed) \
  INJECTOR_LOADED(library, result, name, parameters, arguments, failed)

wl_display* wl_display_connect(const char* name) {
  if (!mayConnect(name)) {
    errno = ENOENT;
    return nullptr;
  }
  static auto* call = backend::loadedFunction<decltype(wl_display_connect)>(library(), "wl_display_connect");
  return call ? call(name) : nullptr;
}

// Kept for the library's opening, or set at once where it is open.
void wl_log_set_handler_client(wl_log_func_t handler) {
  logHandler = handler;
  if (opened) setLogHandler();
}

INJECTOR_WAYLAND(wl_display*, wl_display_connect_to_fd, (int fd), (fd), nullptr)
INJECTOR_WAYLAND(void, wl_display_disconnect, (wl_display * display), (display), void())
INJECTOR_WAYLAND(int, wl_display_get_fd, (wl_display * display), (display), -1)
INJECTOR_WAYLAND(int, wl_display_get_error, (wl_display * display), (display), EPIPE)
INJECTOR_WAYLAND(uint32_t, wl_display_get_protocol_error,
                 (wl_display * display, const wl_interface** interface, uint32_t* id), (display, interface, id), 0)
INJECTOR_WAYLAND(int, wl_display_flush, (wl_display * display), (display), -1)
INJECTOR_WAYLAND(int, wl_display_roundtrip, (wl_display * display), (display), -1)
INJECTOR_WAYLAND(int, wl_display_dispatch_pending, (wl_display * display), (display), -1)
INJECTOR_WAYLAND(int, wl_display_prepare_read, (wl_display * display), (display), -1)
INJECTOR_WAYLAND(int, wl_display_read_events, (wl_display * display), (display), -1)
INJECTOR_WAYLAND(void, wl_display_cancel_read, (wl_display * display), (display), void())
INJECTOR_WAYLAND(int, wl_proxy_add_listener, (wl_proxy * proxy, void (**implementation)(void), void* data),
                 (proxy, implementation, data), -1)
INJECTOR_WAYLAND(void, wl_proxy_destroy, (wl_proxy * proxy), (proxy), void())
INJECTOR_WAYLAND(uint32_t, wl_proxy_get_version, (wl_proxy * proxy), (proxy), 0)

wl_proxy* wl_proxy_marshal_flags(wl_proxy* proxy, uint32_t opcode, const wl_interface* interface, uint32_t version,
                                 uint32_t flags, ...) {
  static auto* marshal =
      backend::loadedFunction<decltype(wl_proxy_marshal_array_flags)>(library(), "wl_proxy_marshal_array_flags");
  static auto* tag = backend::loadedFunction<decltype(wl_proxy_set_tag)>(library(), "wl_proxy_set_tag");
  if (!marshal || !tag) return nullptr;
  const char* signature = interfaceOf(proxy)->methods[opcode].signature;
  wl_argument arguments[kMostArguments] = {};
  int count = 0;
  va_list list;
  va_start(list, flags);
  for (const char* c = signature; *c && count < kMostArguments; ++c) {
    switch (*c) {
      case 'i': arguments[count++].i = va_arg(list, int32_t); break;
      case 'u': arguments[count++].u = va_arg(list, uint32_t); break;
      case 'f': arguments[count++].f = va_arg(list, wl_fixed_t); break;
      case 's': arguments[count++].s = va_arg(list, const char*); break;
      case 'o': arguments[count++].o = va_arg(list, wl_object*); break;
      case 'n': arguments[count++].o = va_arg(list, wl_object*); break;
      case 'a': arguments[count++].a = va_arg(list, wl_array*); break;
      case 'h': arguments[count++].h = va_arg(list, int32_t); break;
      default: break;  // a version's digits, a nullable's '?'
    }
  }
  va_end(list);
  wl_proxy* made = marshal(proxy, opcode, interface, version, flags, arguments);
  if (made && interface) tag(made, &interface->name);
  return made;
}
