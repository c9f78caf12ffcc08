// The mutter backend: every event is one Notify call of a remote desktop
// session. mutter keeps held buttons, modifiers and the keymap itself, so
// only the event's kind, position, button, keycode or wheel delta is used.
//
// Nothing here prints or ends the process: once mutter or the bus has gone,
// every later event is dropped.
#include "mutter/mutter.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/wheel_units.h"
#include "wayland/connection.h"
#include "mutter/layout.h"
#include "wayland/lookup.h"
#include "wayland/output_layout.h"
#include "mutter/session.h"

namespace backend {

namespace {

class Mutter final : public Backend {
 public:
  Mutter(std::unique_ptr<mutter::Session> session, std::vector<mutter::Monitor> monitors)
      : session_(std::move(session)), monitors_(std::move(monitors)) {}

  void flush() override { session_->flush(); }
  void finish() override { session_->finish(); }

 private:
  bool usable() override { return !session_->failed(); }

  void send(const mutter::Target& target) {
    known_ = target.logical;
    session_->motion(target.monitor, target.x, target.y);
  }

  void move(CGPoint to) override {
    if (auto target = mutter::place(to, known_, monitors_)) send(*target);
  }

  void button(uint16_t evdev, CGPoint at, bool press) override {
    // Where the pointer is already, the button goes alone.
    auto target = mutter::place(at, known_, monitors_);
    if (target && target->logical != known_) send(*target);
    session_->button(evdev, press);
  }

  void key(uint16_t evdev, bool press) override { session_->key(evdev, press); }

  void scroll(int32_t delta) override {
    if (delta == 0) return;
    // Wayland's positive axis values scroll down, macOS's and X's up.
    session_->axis(static_cast<double>(-injector::wheel::boundedPixels(delta)));
  }

  std::unique_ptr<mutter::Session> session_;
  std::vector<mutter::Monitor> monitors_;
  // Where the pointer was last sent, in the logical layout.
  std::optional<wayland::Point> known_;
};

// "Meta-0 1280x720 at 0,0", with the scale where it is not 1.
std::string describe(const mutter::Monitor& m) {
  std::string text = m.connector + " " + std::to_string(m.logical.width) + "x" +
                     std::to_string(m.logical.height) + " at " + std::to_string(m.logical.x) + "," +
                     std::to_string(m.logical.y);
  if (m.scaleX != 1 || m.scaleY != 1) {
    char scale[32];
    std::snprintf(scale, sizeof scale, " scale %g", m.scaleX);
    text += scale;
  }
  return text;
}

}  // namespace

Attempt connectMutter(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound) {
  Attempt attempt = wayland::reach(compositor, "mutter");
  if (!compositor) return attempt;
  std::vector<mutter::Monitor> monitors;
  {
    // The outputs as clients see them, read once: positions stay in the
    // layout of the start-up.
    wayland::OutputLayout layout(*compositor);
    if (!compositor->roundtrip(bound)) {
      attempt.outcome = {Outcome::refused,
                         "wayland compositor " + attempt.socket + " went away while its outputs were read"};
      return attempt;
    }
    monitors = mutter::monitorsOf(layout.monitors());
  }
  std::vector<std::string> connectors;
  for (const auto& m : monitors) connectors.push_back(m.connector);
  auto opened = mutter::Session::open(connectors, bound);
  if (!opened.made) {
    // Without mutter on the bus the compositor is another: that is only
    // what it lacks.
    attempt.outcome = opened.outcome;
    if (opened.outcome.kind == Outcome::absent) attempt.outcome.kind = Outcome::foreign;
    else attempt.outcome.line = "wayland compositor " + attempt.socket + ": " + opened.outcome.line;
    return attempt;
  }
  std::string text =
      "mutter remote desktop " + std::to_string(opened.made->version()) + " on " + attempt.socket + ", ";
  if (monitors.empty()) {
    text += "no monitors (pointer motion goes nowhere)";
  } else {
    text += monitors.size() == 1 ? "monitor " : "monitors ";
    for (std::size_t i = 0; i < monitors.size(); ++i) text += (i ? ", " : "") + describe(monitors[i]);
    attempt.layout = mutter::boxOf(monitors);
  }
  for (const auto& m : monitors) attempt.outputs.push_back({m.connector, m.logical, m.scaleX});
  attempt.units =
      "the pixels windows see, each monitor from its corner as the compositor places it; positions outside "
      "the monitors are clamped to the layout's edge and then to the nearest monitor";
  attempt.outcome = {Outcome::connected, std::move(text)};
  attempt.backend = std::make_unique<Mutter>(std::move(opened.made), std::move(monitors));
  return attempt;
}

}  // namespace backend
