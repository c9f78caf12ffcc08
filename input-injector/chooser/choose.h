// The start-up choice of backend, shared by the product and
// input-injector-check so that both always decide alike.
#pragma once

#include <memory>
#include <string>

#include "check/report.h"
#include "backend/interface.h"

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
// tried before it are closed again. The Wayland backends are tried on one
// connection to the compositor, opened here once. Without `mayAsk` (the
// check), a backend that would ask the person first (the portal) asks
// nothing: it is chosen with no backend, its report saying whether the
// product will ask.
Choice choose(bool mayAsk = true);

}  // namespace backend
