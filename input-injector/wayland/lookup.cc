#include "wayland/lookup.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace wayland {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

void unreached(backend::Attempt& attempt) {
  std::string handed = variable("WAYLAND_SOCKET");
  if (!handed.empty()) {
    attempt.configured = true;
    attempt.text = "WAYLAND_SOCKET=" + handed +
                   " is not a connection to a Wayland compositor: unset it, or start this program from the "
                   "compositor that handed it over";
    return;
  }
  std::string name = variable("WAYLAND_DISPLAY");
  attempt.configured = !name.empty();
  const std::string given = attempt.configured ? "WAYLAND_DISPLAY=" + name : "the default wayland-0";
  if (name.empty()) name = "wayland-0";
  if (name.front() == '/') {
    attempt.socket = name;
    attempt.text = "no Wayland compositor answers at " + name + " (WAYLAND_DISPLAY): check that it names a "
                   "running compositor's socket";
    return;
  }
  std::string directory = variable("XDG_RUNTIME_DIR");
  if (directory.empty()) {
    attempt.socket = name;
    attempt.text = "no Wayland compositor reached at " + given +
                   ": XDG_RUNTIME_DIR is not set, and the library looks for the socket there (set it to "
                   "the compositor's directory, such as /run/user/" + std::to_string(getuid()) + ")";
    return;
  }
  attempt.socket = directory + "/" + name;
  attempt.text = "no Wayland compositor answers at " + attempt.socket + " (" + given +
                 " in XDG_RUNTIME_DIR): check that WAYLAND_DISPLAY names a running compositor's socket";
}

std::unique_ptr<Connection> reach(backend::Attempt& attempt) {
  auto connection = Connection::open();
  if (!connection) {
    unreached(attempt);
    return nullptr;
  }
  // A compositor that answered is one the environment offered.
  attempt.configured = true;
  attempt.socket = connection->socketPath();
  return connection;
}

}  // namespace wayland
