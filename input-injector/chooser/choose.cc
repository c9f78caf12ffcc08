#include "chooser/choose.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "kwin/eis.h"
#include "kwin/fake_input.h"
#include "backend/descriptors.h"
#include "backend/servers.h"
#include "mutter/mutter.h"
#include "portal/portal.h"
#include "uinput/uinput.h"
#include "wayland/lookup.h"
#include "wlroots/wlroots.h"
#include "x11/xtest.h"

namespace backend {

namespace {

// One backend's place in the order: the server it posts to, and its way of
// connecting, on the compositor start-up reached or on its own.
struct Step {
  constexpr Step(Server server, wayland::Connect connect) : server(server), onCompositor(connect) {}
  constexpr Step(Server server, Connect connect) : server(server), alone(connect) {}
  // One that may ask the person (the portal): tried where a compositor
  // answered, and first of all in a sandbox.
  constexpr Step(Server server, portal::Connect connect) : server(server), asking(connect) {}

  Attempt run(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound, bool mayAsk,
              bool sandbox) const {
    if (asking) return compositor || sandbox ? asking(bound, mayAsk) : Attempt{};
    return onCompositor ? onCompositor(compositor, bound) : alone(bound);
  }

  Server server;
  wayland::Connect onCompositor = nullptr;
  Connect alone = nullptr;
  portal::Connect asking = nullptr;
};

// The order of preference, server by server in kServerOrder's order. So a
// compositor that offers none of the input protocols gets a uinput device,
// which its libinput reads; X keeps XTest; and the console, with no display
// at all, gets uinput too. The portal, which asks the person, comes after
// the compositors' own ways, which need no consent; in a sandbox, where
// those are closed, it comes first (choose()).
constexpr Step kOrder[] = {
    {Server::wayland, connectWlroots},
    {Server::wayland, connectKWinFakeInput},
    {Server::wayland, connectKWinEis},
    {Server::wayland, connectMutter},
    {Server::wayland, portal::connectPortal},
    {Server::wayland, connectUinputUnderWayland},
    {Server::x11, connectXTest},
    {Server::none, connectUinputWithoutDisplay},
};

// Whether the steps go through the servers in kServerOrder's order, each
// server's steps together.
constexpr bool inServerOrder(std::span<const Step> steps) {
  for (std::size_t i = 1; i < steps.size(); ++i)
    if (placeInOrder(steps[i].server) < placeInOrder(steps[i - 1].server)) return false;
  return true;
}
static_assert(inServerOrder(kOrder), "kOrder tries the servers in kServerOrder's order");

bool samePlace(const Attempt& a, const Attempt& b) { return a.display == b.display && a.socket == b.socket; }

// Why these configured attempts failed, in one line, each reason once. A
// server that no backend recognised gets one reason that names every
// backend's lack; one that some backend recognised gets only that one's.
std::string reasons(const std::vector<Attempt>& failed) {
  std::vector<std::string> lines;
  auto add = [&lines](std::string line) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(std::move(line));
  };
  auto foreign = [](const Attempt& a) { return a.outcome.kind == Outcome::foreign; };
  for (const Attempt& a : failed) {
    if (!foreign(a)) {
      add(a.outcome.line);
      continue;
    }
    bool recognised = std::any_of(failed.begin(), failed.end(),
                                  [&](const Attempt& b) { return !foreign(b) && samePlace(a, b); });
    if (recognised) continue;
    std::string lacks;
    for (const Attempt& b : failed)
      if (foreign(b) && samePlace(a, b)) lacks += (lacks.empty() ? "" : ", ") + b.outcome.line;
    add("wayland compositor " + a.socket + " offers none of the protocols input-injector posts through: " +
        lacks);
  }
  std::string line;
  for (const std::string& l : lines) line += (line.empty() ? "" : "; ") + l;
  return line;
}

check::Report reportOf(Attempt& winner) {
  check::Report report;
  report.arrives = true;
  report.backend = std::move(winner.name);
  report.display = std::move(winner.display);
  report.socket = std::move(winner.socket);
  report.text = std::move(winner.outcome.line);
  report.units = std::move(winner.units);
  report.layout = winner.layout;
  report.outputs = std::move(winner.outputs);
  report.path = std::move(winner.path);
  report.regions = std::move(winner.regions);
  report.consent = std::move(winner.consent);
  return report;
}

// What a compositor that stopped answering left: its attempts' verdicts
// are moot, and one line says it.
void silenced(std::vector<Attempt>& failed, const wayland::Connection& compositor) {
  Attempt silent;
  silent.name = "wayland";
  silent.socket = compositor.socketPath();
  silent.outcome = {Outcome::refused, compositor.unanswered()};
  std::erase_if(failed, [&](const Attempt& a) { return a.socket == silent.socket; });
  failed.push_back(std::move(silent));
}

}  // namespace

Choice choose(bool mayAsk) {
  Choice refused;
  refused.report.text = tooFewDescriptors();
  if (!refused.report.text.empty()) return refused;
  const Deadline startUp = Deadline::startUp();
  // Each server's share of it, from its first step.
  std::optional<Server> sharing;
  Deadline share = startUp;
  // The one connection every Wayland backend is tried on; the one that
  // connects takes it.
  std::unique_ptr<wayland::Connection> compositor;
  // Whether it stopped answering: the Wayland backends are not tried on it.
  bool silent = false;
  std::vector<Attempt> failed;
  // In a sandbox the portal comes first: the compositors' own ways are
  // closed there, or reach past what the sandbox allows.
  bool busSilent = false;
  const std::string sandboxedIn = portal::sandboxed(busSilent);
  const bool sandbox = !sandboxedIn.empty();
  // In a sandbox, why the portal was not there, when it was not.
  std::string portalAbsent;
  std::vector<const Step*> order;
  for (const Step& step : kOrder)
    if (sandbox && step.asking) order.insert(order.begin(), &step);
    else order.push_back(&step);
  for (const Step* next : order) {
    const Step& step = *next;
    if (sharing != step.server) {
      sharing = step.server;
      share = startUp.share();
      if (step.server == Server::wayland) compositor = wayland::Connection::open(share);
    }
    if (compositor && compositor->silent()) {
      silenced(failed, *compositor);
      compositor.reset();
      silent = true;
    }
    if (silent && step.server == Server::wayland && !(sandbox && step.asking)) continue;
    // A session bus that did not answer a glance will not carry the portal.
    if (step.asking && busSilent) continue;
    // A backend that used up the compositor's share (mutter's bus that did
    // not answer) leaves the others none: they are not tried, so that the
    // compositor, which answered, is not taken for silent, and that
    // backend's reason stands.
    if (step.server == Server::wayland && share.passed() && !failed.empty() && !step.asking) continue;
    // The one that asks has a share of its own, besides the person's time
    // to answer, and leaves the next a whole share.
    Attempt attempt = step.run(compositor, step.asking ? startUp.share() : share, mayAsk, sandbox);
    if (step.asking) share = startUp.share();
    // Connected; or, for the check, connected once the person agrees.
    if (attempt.backend || attempt.outcome.kind == Outcome::connected) {
      Choice choice{std::move(attempt.backend), reportOf(attempt)};
      // A compositor that was reachable, or named and not reached, serves
      // windows that XTest cannot reach.
      std::vector<Attempt> wayland;
      for (Attempt& f : failed)
        if (!f.socket.empty()) wayland.push_back(std::move(f));
      if (step.server == Server::x11 && !wayland.empty())
        choice.report.warning = "only X clients will see the events, not native Wayland windows: " + reasons(wayland);
      // The portal that the person or the desktop turned down is named.
      for (const Attempt& f : failed)
        if (f.name == "portal" && f.outcome.kind == Outcome::refused)
          choice.report.warning += (choice.report.warning.empty() ? "" : "; ") + f.outcome.line;
      return choice;
    }
    if (sandbox && step.asking && attempt.outcome.kind == Outcome::absent) portalAbsent = attempt.outcome.line;
    if (attempt.outcome.configured()) failed.push_back(std::move(attempt));
    // An attempt that ended in a protocol error (a refusal), or saw the
    // compositor go, leaves a connection no other can use: the next is
    // tried on a new one, as if it came first.
    if (compositor && compositor->failed() && !compositor->silent())
      compositor = wayland::Connection::open(share);
  }
  if (compositor && compositor->silent()) silenced(failed, *compositor);
  Choice choice;
  choice.report.text = reasons(failed);
  if (choice.report.text.empty())
    choice.report.text = "no display or compositor configured: set WAYLAND_DISPLAY or DISPLAY";
  // A sandbox closes the other ways: what it lets through is the reason.
  if (sandbox)
    choice.report.text = "inside a sandbox (" + sandboxedIn + "), nothing is reachable" +
                         (portalAbsent.empty() ? "" : ": the sandbox lets through no " + portalAbsent) + "; " +
                         choice.report.text;
  // Where the first configured backend looked.
  for (const Attempt& f : failed) {
    if (choice.report.display.empty()) choice.report.display = f.display;
    if (choice.report.socket.empty()) choice.report.socket = f.socket;
  }
  return choice;
}

}  // namespace backend
