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

backend::Outcome unreached(std::string& socket) {
  using backend::Outcome;
  std::string handed = variable("WAYLAND_SOCKET");
  if (!handed.empty()) {
    const char* stream = handedStandardStream();
    return {Outcome::refused, "WAYLAND_SOCKET=" + handed + (stream ? std::string(" names ") + stream + "," : " is") +
                                  " not a connection to a Wayland compositor: unset it, or start this program "
                                  "from the compositor that handed it over"};
  }
  std::string name = variable("WAYLAND_DISPLAY");
  Outcome::Kind kind = name.empty() ? Outcome::absent : Outcome::refused;
  const std::string given = name.empty() ? "the default wayland-0" : "WAYLAND_DISPLAY=" + name;
  if (name.empty()) name = "wayland-0";
  if (name.front() == '/') {
    socket = name;
    return {kind, "no Wayland compositor answers at " + name + " (WAYLAND_DISPLAY): check that it names a "
                  "running compositor's socket"};
  }
  std::string directory = variable("XDG_RUNTIME_DIR");
  if (directory.empty()) {
    socket = name;
    return {kind, "no Wayland compositor reached at " + given +
                      ": XDG_RUNTIME_DIR is not set, and the library looks for the socket there (set it to the "
                      "compositor's directory, such as /run/user/" + std::to_string(getuid()) + ")"};
  }
  socket = directory + "/" + name;
  return {kind, "no Wayland compositor answers at " + socket + " (" + given +
                    " in XDG_RUNTIME_DIR): check that WAYLAND_DISPLAY names a running compositor's socket"};
}

backend::Attempt reach(const std::unique_ptr<Connection>& compositor, std::string name) {
  backend::Attempt attempt;
  attempt.name = std::move(name);
  if (compositor) attempt.socket = compositor->socketPath();
  else attempt.outcome = unreached(attempt.socket);
  return attempt;
}

}  // namespace wayland
