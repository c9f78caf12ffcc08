#include "choose.h"

#include "fake_input.h"
#include "wlroots.h"
#include "xtest.h"

namespace backend {

namespace {

// The order of preference. A Wayland compositor, where there is one, comes
// before X: it hands our devices' events to native and Xwayland clients
// alike, while XTest reaches only the X clients.
constexpr Connect kOrder[] = {
    connectWlroots,
    connectKWinFakeInput,
    connectXTest,
};

// The servers of kOrder's backends, in its order.
constexpr Server kServers[] = {Server::wayland, Server::x11};

}  // namespace

Choice choose() {
  std::string reasons;
  for (Connect connect : kOrder) {
    Attempt attempt = connect();
    if (attempt.backend) return {std::move(attempt.backend), std::move(attempt.text)};
    if (!attempt.configured) continue;
    if (!reasons.empty()) reasons += "; ";
    reasons += attempt.text;
  }
  if (reasons.empty())
    reasons = "no display or compositor configured: set WAYLAND_DISPLAY or DISPLAY";
  return {nullptr, std::move(reasons)};
}

std::span<const Server> serverOrder() { return kServers; }

}  // namespace backend
