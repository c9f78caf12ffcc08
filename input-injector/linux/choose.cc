#include "choose.h"

#include "fake_input.h"
#include "uinput.h"
#include "wlroots.h"
#include "xtest.h"

namespace backend {

namespace {

// The order of preference. A Wayland compositor, where there is one, comes
// before X: it hands our devices' events to native and Xwayland clients
// alike, while XTest reaches only the X clients. So a compositor that offers
// none of the input protocols gets a uinput device, which its libinput
// reads; X keeps XTest; and the console, with no display at all, gets
// uinput too.
constexpr Connect kOrder[] = {
    connectWlroots,
    connectKWinFakeInput,
    connectUinputUnderWayland,
    connectXTest,
    connectUinputWithoutDisplay,
};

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

}  // namespace backend
