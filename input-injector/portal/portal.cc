// The portal backend: every line one frame on the session's emulated input,
// its positions placed on the pointer's regions, which are the desktop's
// monitors in the coordinates the product speaks (GNOME Shell's logical
// pixels).
//
// Nothing here prints or ends the process: once the portal or its socket
// has gone, every later event is dropped.
#include "portal/portal.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "backend/wheel_steps.h"
#include "dbus/call.h"
#include "ei/on_monitors.h"
#include "ei/sender.h"
#include "geometry/box.h"
#include "portal/session.h"
#include "portal/token.h"
#include "wayland/monitors.h"
#include "wayland/on_monitors.h"

namespace portal {

namespace {

using backend::Attempt;
using backend::Deadline;
using backend::Outcome;

// What the desktop's compositor may still hold after it answered the last
// ping: GNOME Shell's stage delivers at its next frame, and the end of the
// session drops what it holds. Two frames at 60 Hz and some.
constexpr auto kStageSettle = std::chrono::milliseconds(40);

// Every line one frame on the session's emulated input.
class OnEis final : public eis::OnMonitors {
 public:
  OnEis(std::unique_ptr<Session> session, std::unique_ptr<eis::Sender> eis, std::vector<eis::Region> regions,
        std::vector<wayland::Monitor> monitors)
      : OnMonitors(std::move(eis), std::move(regions), std::move(monitors)), session_(std::move(session)) {}

  void finish() override {
    sender_->finish();
    if (!sender_->failed()) std::this_thread::sleep_for(kStageSettle);
    session_->close();
  }

 private:
  std::unique_ptr<Session> session_;
};

// Every event one Notify call of the session, positions on its streams.
class OnNotify final : public wayland::OnMonitors {
 public:
  OnNotify(std::unique_ptr<Session> session, std::vector<wayland::Monitor> monitors)
      : OnMonitors(std::move(monitors)), session_(std::move(session)) {}

  void flush() override { session_->flush(); }
  void finish() override { session_->finish(); }

 private:
  bool usable() override { return !session_->failed(); }
  void pointTo(const wayland::Target& t) override { session_->motion(t.monitor, t.x, t.y); }
  void press(uint16_t evdev, bool press) override { session_->button(evdev, press); }
  void key(uint16_t evdev, bool press) override { session_->key(evdev, press); }

  void scroll(int32_t delta) override {
    // One discrete step is one click of the wheel, whole clicks with the
    // rest carried as on the EIS path; positive steps scroll down.
    int64_t clicks = steps_.turn(delta).steps;
    if (clicks != 0) session_->wheel(static_cast<int32_t>(-clicks));
  }

  std::unique_ptr<Session> session_;
  backend::WheelSteps steps_;
};

// Whether the tests or a person diagnosing a desktop force the Notify
// calls where the portal has ConnectToEIS too.
bool notifyForced() {
  const char* transport = std::getenv("INPUT_INJECTOR_PORTAL_TRANSPORT");
  return transport && std::string(transport) == "notify";
}

bool present(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Whether the bus shows this name with an owner; `silent` once it did not
// answer by the bound.
bool owned(sd_bus* bus, const char* name, const Deadline& bound, bool& silent) {
  if (silent) return false;
  dbus::Reply reply;
  sd_bus_message* m =
      dbus::method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
  if (m) sd_bus_message_append(m, "s", name);
  dbus::call(bus, m, bound.end(), reply);
  int has = 0;
  if (!reply.message) silent = true;
  return reply && dbus::read(reply, 'b', has) && has;
}

// "region 0 1280x720 at 0,0" for a region that names no mapping.
std::string describe(const geometry::Output& o) {
  return o.name + " " + geometry::describe(o.box);
}

}  // namespace

std::string sandboxed(bool& busSilent) {
  busSilent = false;
  if (present("/.flatpak-info")) return "a Flatpak: /.flatpak-info";
  if (named("SNAP") && named("SNAP_NAME")) return std::string("a Snap: ") + std::getenv("SNAP_NAME");
  // Outside a Wayland session the portal comes before X in any case.
  if (!named("WAYLAND_DISPLAY") && !named("WAYLAND_SOCKET")) return "";
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return "";
  Deadline bound = Deadline::lasting(kBusGlance);
  bool filtered = owned(bus, kPortal, bound, busSilent) &&
                  !owned(bus, "org.gnome.Mutter.RemoteDesktop", bound, busSilent) &&
                  !owned(bus, "org.kde.KWin", bound, busSilent) && !busSilent;
  sd_bus_close_unref(bus);
  return filtered ? "a session bus that shows the portal and hides mutter's and KWin's names" : "";
}

Attempt connectPortal(const Deadline& bound, bool mayAsk) {
  Attempt attempt;
  attempt.name = "portal";
  auto opened = Session::open(bound);
  if (!opened.made) {
    attempt.outcome = opened.outcome;
    return attempt;
  }
  std::unique_ptr<Session> session = std::move(opened.made);
  std::string version = "RemoteDesktop portal " + std::to_string(session->version());
  if ((session->deviceTypes() & (kKeyboard | kPointer)) != (kKeyboard | kPointer)) {
    attempt.outcome = {Outcome::refused, "the " + version + " offers no keyboard and pointer (device types " +
                                             std::to_string(session->deviceTypes()) + ")"};
    return attempt;
  }
  // ConnectToEIS where the portal and this build have it; the Notify
  // calls, with a screen cast stream per monitor, otherwise.
  bool notify = session->version() < 2 || !eis::Sender::built() || notifyForced();
  if (notify && (session->screenSources(bound) & kMonitor) == 0) {
    // Why the Notify calls were the way, and what would open another.
    std::string why = session->version() < 2
                          ? " has no ConnectToEIS (xdg-desktop-portal 1.17 and later have it, with GNOME 45 or KDE "
                            "Plasma 6.1 behind it)"
                      : !eis::Sender::built() ? " offers ConnectToEIS, and this build has no libei"
                                              : " is to be posted to through its Notify calls "
                                                "(INPUT_INJECTOR_PORTAL_TRANSPORT=notify)";
    attempt.outcome = {Outcome::refused, "the " + version + why +
                                             ", and it offers no screen cast of monitors for the positions of its "
                                             "Notify calls"};
    return attempt;
  }
  attempt.path = notify ? "portal (Notify*)" : "portal (EIS)";
  TokenFile tokens = TokenFile::fromEnvironment();
  attempt.consent = tokens.load() ? "restore token held" : "consent needed";
  if (!mayAsk) {
    // The check shows no dialog, and spends no token: SelectDevices takes
    // the grant out of the portal's store until the session starts.
    std::string text = attempt.path + " " + version + " on the session bus, " + attempt.consent;
    if (attempt.consent == "consent needed")
      text += " (the next run shows the desktop's dialog; input-injector-check --ask-now asks now)";
    else
      text += " (" + tokens.path() + ")";
    attempt.outcome = {Outcome::connected, std::move(text)};
    return attempt;
  }
  Outcome started = session->start(tokens, bound, Deadline::lasting(kConsent), notify);
  if (started.kind != Outcome::connected) {
    attempt.outcome = {started.kind, "RemoteDesktop portal: " + started.line};
    return attempt;
  }
  attempt.units =
      "the pixels windows see, each monitor from its corner as the desktop's emulated input places it; positions "
      "outside the monitors are clamped to the layout's edge and then to the nearest monitor";
  if (notify) {
    std::vector<wayland::Monitor> monitors;
    for (const Stream& stream : session->streams()) {
      std::string name = "stream " + std::to_string(stream.node);
      monitors.push_back({name, stream.box, 1, 1});
      attempt.outputs.push_back({name, stream.box, 1});
    }
    attempt.layout = wayland::boxOf(monitors);
    attempt.consent = tokens.load() ? "restore token held" : "consent needed";
    std::string text = attempt.path + " " + version + " on the session bus, " + attempt.consent + ", ";
    text += monitors.size() == 1 ? "stream " : "streams ";
    for (std::size_t i = 0; i < attempt.outputs.size(); ++i)
      text += (i ? ", " : "") + std::to_string(session->streams()[i].node) + " " +
              geometry::describe(attempt.outputs[i].box);
    attempt.outcome = {Outcome::connected, std::move(text)};
    attempt.backend = std::make_unique<OnNotify>(std::move(session), std::move(monitors));
    return attempt;
  }
  // The calls after the answer have a share of their own.
  Deadline after = bound.share();
  std::string why;
  int fd = session->connectToEis(after, why);
  if (fd < 0) {
    attempt.outcome = {Outcome::refused, "RemoteDesktop portal: " + why};
    return attempt;
  }
  auto emulated = eis::Sender::open(fd, {}, after, true);
  if (!emulated.made) {
    attempt.outcome = {Outcome::refused, "RemoteDesktop portal: " + emulated.outcome.line};
    return attempt;
  }
  std::vector<wayland::Monitor> monitors;
  const std::vector<eis::Region>& regions = emulated.made->regions();
  for (std::size_t i = 0; i < regions.size(); ++i) {
    std::string name = regions[i].mappingId.empty() ? "region " + std::to_string(i) : regions[i].mappingId;
    monitors.push_back({name, regions[i].box, 1, 1});
    attempt.outputs.push_back({name, regions[i].box, regions[i].scale});
  }
  attempt.regions = attempt.outputs;
  attempt.layout = wayland::boxOf(monitors);
  attempt.consent = tokens.load() ? "restore token held" : "consent needed";
  std::string text = attempt.path + " " + version + " on the session bus, " + attempt.consent + ", ";
  text += monitors.size() == 1 ? "region " : "regions ";
  for (std::size_t i = 0; i < attempt.outputs.size(); ++i) text += (i ? ", " : "") + describe(attempt.outputs[i]);
  attempt.outcome = {Outcome::connected, std::move(text)};
  // `regions` is the sender's own, copied into the backend; moving the
  // pointer leaves the sender where it is.
  attempt.backend = std::make_unique<OnEis>(std::move(session), std::move(emulated.made), regions, std::move(monitors));
  return attempt;
}

}  // namespace portal
