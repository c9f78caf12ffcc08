// The start-up choice of backend, shared by the product and
// input-injector-check so that both always decide alike.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "check/report.h"
#include "linux/backend.h"

namespace backend {

struct Choice {
  // The first backend that connected, or null: then every event is dropped.
  std::unique_ptr<Backend> backend;
  // What the check reports: the winner's description and figures, with a
  // warning when X was chosen while a Wayland compositor was reachable or
  // named; or one line that says why none connected.
  check::Report report;
};

// Tries each backend in order and keeps the first that connects; those
// tried before it are closed again.
Choice choose();

// The kinds of server the backends post to, in the order choose() tries
// them, for a program that learns the desktop's keymap the same way but
// must create no device (input-injector-text).
enum class Server { wayland, x11 };
std::span<const Server> serverOrder();

}  // namespace backend
