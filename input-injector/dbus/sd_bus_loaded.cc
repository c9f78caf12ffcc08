// The sd-bus calls the backends make, each forwarded to libsystemd,
// which is opened at the first of them rather than linked: the library and
// the six it needs cost every start-up of the product a third more time
// on X. Without the library every call fails as sd-bus itself fails
// without a bus.
#include <dlfcn.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <string>

namespace {

void* library() {
  static void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The library's own definition of the function declared as `F`, or null.
template <typename F>
F* loaded(const char* name) {
  void* handle = library();
  return handle ? reinterpret_cast<F*>(dlsym(handle, name)) : nullptr;
}

}  // namespace

// Each defines the call the header declares, with its signature, so that
// the compiler checks it against the declaration.
#define INJECTOR_FORWARD(result, name, parameters, arguments, failed)  \
  result name parameters {                                            \
    static auto* call = loaded<decltype(name)>(#name);                \
    return call ? call arguments : failed;                            \
  }

INJECTOR_FORWARD(sd_bus*, sd_bus_close_unref, (sd_bus * bus), (bus), nullptr)
INJECTOR_FORWARD(int, sd_bus_is_open, (sd_bus * bus), (bus), 0)
INJECTOR_FORWARD(int, sd_bus_get_unique_name, (sd_bus * bus, const char** unique), (bus, unique), -ENOTCONN)
INJECTOR_FORWARD(int, sd_bus_flush, (sd_bus * bus), (bus), -ENOTCONN)
INJECTOR_FORWARD(int, sd_bus_process, (sd_bus * bus, sd_bus_message** message), (bus, message), -ENOTCONN)
INJECTOR_FORWARD(int, sd_bus_wait, (sd_bus * bus, uint64_t timeout), (bus, timeout), -ENOTCONN)
INJECTOR_FORWARD(int, sd_bus_send, (sd_bus * bus, sd_bus_message* message, uint64_t* cookie),
                 (bus, message, cookie), -ENOTCONN)
INJECTOR_FORWARD(int, sd_bus_call_async,
                 (sd_bus * bus, sd_bus_slot** slot, sd_bus_message* message, sd_bus_message_handler_t callback,
                  void* data, uint64_t timeout),
                 (bus, slot, message, callback, data, timeout), -ENOTCONN)
INJECTOR_FORWARD(int, sd_bus_match_signal_async,
                 (sd_bus * bus, sd_bus_slot** slot, const char* sender, const char* path, const char* interface,
                  const char* member, sd_bus_message_handler_t callback, sd_bus_message_handler_t installed,
                  void* data),
                 (bus, slot, sender, path, interface, member, callback, installed, data), -ENOTCONN)
INJECTOR_FORWARD(sd_bus_slot*, sd_bus_slot_unref, (sd_bus_slot * slot), (slot), nullptr)
INJECTOR_FORWARD(int, sd_bus_message_new_method_call,
                 (sd_bus * bus, sd_bus_message** message, const char* destination, const char* path,
                  const char* interface, const char* member),
                 (bus, message, destination, path, interface, member), -ENOTCONN)
INJECTOR_FORWARD(sd_bus_message*, sd_bus_message_ref, (sd_bus_message * message), (message), nullptr)
INJECTOR_FORWARD(sd_bus_message*, sd_bus_message_unref, (sd_bus_message * message), (message), nullptr)
INJECTOR_FORWARD(int, sd_bus_message_set_expect_reply, (sd_bus_message * message, int expect), (message, expect),
                 -EINVAL)
INJECTOR_FORWARD(int, sd_bus_message_enter_container, (sd_bus_message * message, char type, const char* contents),
                 (message, type, contents), -EINVAL)
INJECTOR_FORWARD(int, sd_bus_message_exit_container, (sd_bus_message * message), (message), -EINVAL)
INJECTOR_FORWARD(int, sd_bus_message_skip, (sd_bus_message * message, const char* types), (message, types), -EINVAL)
INJECTOR_FORWARD(int, sd_bus_message_read_basic, (sd_bus_message * message, char type, void* value),
                 (message, type, value), -EINVAL)
INJECTOR_FORWARD(const sd_bus_error*, sd_bus_message_get_error, (sd_bus_message * message), (message), nullptr)
INJECTOR_FORWARD(const char*, sd_bus_message_get_path, (sd_bus_message * message), (message), nullptr)

// Where sd-bus looks for the user's bus: an address in the environment, or
// the socket in the runtime directory. With neither there is no bus to
// open, and the library is not loaded to find that out.
int sd_bus_open_user(sd_bus** bus) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") &&
      (!runtime || access((std::string(runtime) + "/bus").c_str(), F_OK) != 0))
    return -ENOENT;
  static auto* call = loaded<decltype(sd_bus_open_user)>("sd_bus_open_user");
  return call ? call(bus) : -ENOSYS;
}

// The one variadic call goes to its va_list form.
int sd_bus_message_append(sd_bus_message* message, const char* types, ...) {
  static auto* call = loaded<decltype(sd_bus_message_appendv)>("sd_bus_message_appendv");
  if (!call) return -EINVAL;
  va_list values;
  va_start(values, types);
  int result = call(message, types, values);
  va_end(values);
  return result;
}
