// The mutter backend: every event is one Notify call of a remote desktop
// session. mutter keeps held buttons, modifiers and the keymap itself, so
// only the event's kind, position, button, keycode or wheel delta is used.
//
// Nothing here prints or ends the process: once mutter or the bus has gone,
// every later event is dropped.
#include "mutter/mutter.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "core/wheel_units.h"
#include "ei/on_monitors.h"
#include "ei/sender.h"
#include "geometry/box.h"
#include "wayland/connection.h"
#include "wayland/monitors.h"
#include "wayland/on_monitors.h"
#include "wayland/lookup.h"
#include "wayland/output_layout.h"
#include "mutter/session.h"

namespace backend {

namespace {

// Every event one Notify call of the session.
class OnTheBus final : public wayland::OnMonitors {
 public:
  OnTheBus(std::unique_ptr<mutter::Session> session, std::vector<wayland::Monitor> monitors)
      : OnMonitors(std::move(monitors)), session_(std::move(session)) {}

  void flush() override { session_->flush(); }
  void finish() override { session_->finish(); }

 private:
  bool usable() override { return !session_->failed(); }
  void pointTo(const wayland::Target& t) override { session_->motion(t.monitor, t.x, t.y); }
  void press(uint16_t evdev, bool press) override { session_->button(evdev, press); }
  void key(uint16_t evdev, bool press) override { session_->key(evdev, press); }

  void scroll(int32_t delta) override {
    if (delta == 0) return;
    // Wayland's positive axis values scroll down, macOS's and X's up.
    session_->axis(static_cast<double>(-injector::wheel::boundedPixels(delta)));
  }

  std::unique_ptr<mutter::Session> session_;
};

// Each line one frame on mutter's emulated input; the session stays open
// beside it, for its streams and its end.
class Emulated final : public eis::OnMonitors {
 public:
  Emulated(std::unique_ptr<mutter::Session> session, std::vector<wayland::Monitor> monitors,
           std::unique_ptr<eis::Sender> eis, std::vector<eis::Region> regions)
      : OnMonitors(std::move(eis), std::move(regions), std::move(monitors)), session_(std::move(session)) {}

  void flush() override {
    sender_->poll();
    session_->flush();
  }

  void finish() override {
    // Once mutter has answered a ping sent after the last event, it has
    // taken every event; the session's Stop, on the bus, comes behind them.
    sender_->finish();
    session_->finish();
  }

 private:
  std::unique_ptr<mutter::Session> session_;
};

// The regions in the order of the monitors, from the streams' mapping ids;
// empty when one is missing.
std::vector<eis::Region> inOrder(const std::vector<eis::Region>& regions,
                                 const std::vector<std::string>& mappingIds) {
  std::vector<eis::Region> ordered;
  for (const std::string& id : mappingIds) {
    auto found = std::ranges::find(regions, id, &eis::Region::mappingId);
    if (found == regions.end() || found->box.empty()) return {};
    ordered.push_back(*found);
  }
  return ordered;
}

// "Meta-0 1280x720 at 0,0", with " scale 2" after it when `scaled`.
std::string describe(const std::string& name, const geometry::Box& box, double scale, bool scaled) {
  std::string text = name + " " + geometry::describe(box);
  if (scaled) {
    char words[32];
    std::snprintf(words, sizeof words, " scale %g", scale);
    text += words;
  }
  return text;
}

// A monitor tells its scale where it is not 1.
std::string describe(const wayland::Monitor& m) {
  return describe(m.connector, m.logical, m.scaleX, m.scaleX != 1 || m.scaleY != 1);
}

// A region always.
std::string describe(const geometry::Output& region) { return describe(region.name, region.box, region.scale, true); }

}  // namespace

Attempt connectMutter(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound) {
  Attempt attempt = wayland::reach(compositor, "mutter");
  if (!compositor) return attempt;
  std::vector<wayland::Monitor> monitors;
  {
    // The outputs as clients see them, read once: positions stay in the
    // layout of the start-up.
    wayland::OutputLayout layout(*compositor);
    if (!compositor->roundtrip(bound)) {
      attempt.outcome = {Outcome::refused,
                         "wayland compositor " + attempt.socket + " went away while its outputs were read"};
      return attempt;
    }
    monitors = wayland::monitorsOf(layout.monitors());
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
  std::unique_ptr<mutter::Session> session = std::move(opened.made);
  // mutter's emulated input where this build and mutter have it; the bus
  // otherwise, and silently, whatever stopped the other.
  std::unique_ptr<eis::Sender> eis;
  std::vector<eis::Region> regions;
  if (eis::Sender::built()) {
    std::vector<std::string> mappingIds;
    if (int fd = session->connectToEis(bound, mappingIds); fd >= 0) {
      auto emulated = eis::Sender::open(fd, mappingIds, bound);
      if (emulated.made) {
        regions = inOrder(emulated.made->regions(), mappingIds);
        if (regions.size() == monitors.size()) eis = std::move(emulated.made);
      }
    }
  }
  attempt.path = eis ? "mutter (libei)" : "mutter (D-Bus)";
  std::string text =
      attempt.path + " remote desktop " + std::to_string(session->version()) + " on " + attempt.socket + ", ";
  if (monitors.empty()) {
    text += "no monitors (pointer motion goes nowhere)";
  } else {
    text += monitors.size() == 1 ? "monitor " : "monitors ";
    for (std::size_t i = 0; i < monitors.size(); ++i) text += (i ? ", " : "") + describe(monitors[i]);
    attempt.layout = wayland::boxOf(monitors);
  }
  for (const auto& m : monitors) attempt.outputs.push_back({m.connector, m.logical, m.scaleX});
  if (eis) {
    text += regions.size() == 1 ? ", region " : ", regions ";
    for (std::size_t i = 0; i < regions.size(); ++i) {
      attempt.regions.push_back({monitors[i].connector, regions[i].box, regions[i].scale});
      text += (i ? ", " : "") + describe(attempt.regions.back());
    }
  }
  attempt.units =
      "the pixels windows see, each monitor from its corner as the compositor places it; positions outside "
      "the monitors are clamped to the layout's edge and then to the nearest monitor";
  attempt.outcome = {Outcome::connected, std::move(text)};
  if (eis)
    attempt.backend =
        std::make_unique<Emulated>(std::move(session), std::move(monitors), std::move(eis), std::move(regions));
  else
    attempt.backend = std::make_unique<OnTheBus>(std::move(session), std::move(monitors));
  return attempt;
}

}  // namespace backend
