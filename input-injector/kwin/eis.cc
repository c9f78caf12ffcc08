// The KWin backend's second way: KWin's own emulated input, where KWin
// refuses its fake input to a program without its desktop entry. KWin 6.3
// checks nothing of the caller: it records the caller's name on the bus
// and drops the devices when that name goes away, so the bus connection
// stays open for the whole run. KWin keeps held buttons and modifiers
// itself; each line is one frame.
//
// Nothing here prints: once KWin closes the socket, every later event is
// dropped.
#include "kwin/eis.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/wheel_units.h"
#include "dbus/call.h"
#include "ei/sender.h"
#include "geometry/box.h"
#include "kwin/fake_input.h"
#include "wayland/lookup.h"
#include "wayland/monitors.h"
#include "wayland/output_layout.h"

namespace backend {

namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kEisPath = "/org/kde/KWin/EIS/RemoteDesktop";
constexpr const char* kEis = "org.kde.KWin.EIS.RemoteDesktop";
// connectToEIS's capabilities, as the portal numbers them: the keyboard and
// the pointer (KWin's absolute pointer, with buttons and the wheel).
constexpr int32_t kKeyboardAndPointer = 1 | 2;

// The errors of a KWin without the interface: before 6.1, or without its
// eis plugin.
bool lacksInterface(const dbus::Reply& reply) {
  static constexpr const char* kLacks[] = {SD_BUS_ERROR_UNKNOWN_METHOD, SD_BUS_ERROR_UNKNOWN_OBJECT,
                                           SD_BUS_ERROR_UNKNOWN_INTERFACE};
  return std::ranges::any_of(kLacks, [&](const char* name) { return reply.errorName == name; });
}

// The process at the other end of the compositor's socket; 0 when unknown
// (another pid namespace).
pid_t compositorPid(const wayland::Connection& compositor) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(wl_display_get_fd(compositor.display()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return 0;
  return peer.pid;
}

// KWin's regions as the monitors that positions land on: KWin's regions
// are its outputs, in its logical layout, so a region's pixels are the
// layout's.
std::vector<wayland::Monitor> monitorsOf(const std::vector<eis::Region>& regions) {
  std::vector<wayland::Monitor> monitors;
  for (const eis::Region& r : regions)
    if (!r.box.empty()) monitors.push_back({r.mappingId, r.box});
  return monitors;
}

class KWinEis final : public Backend {
 public:
  KWinEis(sd_bus* bus, std::unique_ptr<eis::Sender> sender) : bus_(bus), sender_(std::move(sender)) {}
  ~KWinEis() override {
    sender_.reset();
    sd_bus_close_unref(bus_);
  }
  KWinEis(const KWinEis&) = delete;
  KWinEis& operator=(const KWinEis&) = delete;

  void flush() override { sender_->poll(); }
  void finish() override { sender_->finish(); }
  std::string keymapLayout() override { return sender_->layout(); }

 private:
  bool usable() override { return !sender_->failed(); }

  // Placed on the regions KWin gives now (wayland::placeOnMonitors): libei
  // drops a position outside every region. KWin gives new ones when its
  // outputs change.
  void moveTo(CGPoint at, bool always) {
    std::vector<wayland::Monitor> monitors = monitorsOf(sender_->regions());
    std::optional<wayland::Target> to = wayland::placeOnMonitors(at, known_, monitors);
    if (!to || (!always && to->logical == known_)) return;
    sender_->motion(to->logical.x, to->logical.y);
    known_ = to->logical;
  }

  void move(CGPoint at) override {
    moveTo(at, true);
    sender_->end();
  }

  // Where the pointer is already, the button goes alone.
  void button(uint16_t evdev, CGPoint at, bool press) override {
    moveTo(at, false);
    sender_->button(evdev, press);
    sender_->end();
  }

  void key(uint16_t evdev, bool press) override {
    sender_->key(evdev, press);
    sender_->end();
  }

  // KWin takes parts of a click: 10 pixels are one click of 120, and so
  // 12 a pixel, nothing carried. Positive scrolls down in EIS, where a
  // positive delta of ours scrolls up.
  void scroll(int32_t delta) override {
    int64_t units = -injector::wheel::boundedPixels(delta) * injector::wheel::kHiResPerPixel;
    if (units == 0) return;
    sender_->wheelHiRes(units);
    sender_->end();
  }

  // KWin's devices live as long as this connection's name on the bus.
  sd_bus* bus_;
  std::unique_ptr<eis::Sender> sender_;
  // Where the pointer was last sent, in KWin's logical layout.
  std::optional<wayland::Point> known_;
};

// "Virtual-0 1280x1024 at 0,0 scale 1".
std::string describe(const geometry::Output& o) {
  char scale[32];
  std::snprintf(scale, sizeof scale, " scale %g", o.scale);
  return (o.name.empty() ? "" : o.name + " ") + geometry::describe(o.box) + scale;
}

}  // namespace

Attempt connectKWinEis(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound) {
  Attempt attempt = wayland::reach(compositor, "kwin");
  // Only KWin has it, and only a build with libei speaks it: elsewhere it
  // is not tried at all.
  if (!compositor || !eis::Sender::built() || !isKWin(*compositor)) {
    attempt.outcome = {Outcome::absent, ""};
    return attempt;
  }
  const std::string where = "wayland compositor " + attempt.socket;
  std::vector<geometry::Output> outputs;
  {
    wayland::OutputLayout layout(*compositor);
    if (!compositor->roundtrip(bound)) {
      attempt.outcome = {Outcome::refused, where + " went away while its outputs were read"};
      return attempt;
    }
    outputs = layout.figures();
  }
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) {
    attempt.outcome = {Outcome::absent, ""};
    return attempt;
  }
  auto fail = [&](Outcome::Kind kind, std::string line) {
    sd_bus_close_unref(bus);
    attempt.outcome = {kind, std::move(line)};
    return std::move(attempt);
  };
  const auto deadline = bound.end();
  std::string owner;
  {
    dbus::Reply reply;
    sd_bus_message* m = dbus::method(bus, kBus, kBusPath, kBus, "GetNameOwner");
    sd_bus_message_append(m, "s", kKWin);
    dbus::call(bus, m, deadline, reply);
    const char* name = nullptr;
    if (!reply || !dbus::read(reply, 's', name)) {
      if (reply.errorName == SD_BUS_ERROR_NAME_HAS_NO_OWNER) return fail(Outcome::absent, "");
      return fail(Outcome::refused, where + " is KWin, and the session bus did not answer: " + reply.error);
    }
    owner = name;
  }
  // A session bus of another KWin (a nested one, another session's) would
  // take the events to the wrong desktop.
  if (pid_t ours = compositorPid(*compositor); ours > 0) {
    dbus::Reply reply;
    sd_bus_message* m = dbus::method(bus, kBus, kBusPath, kBus, "GetConnectionUnixProcessID");
    sd_bus_message_append(m, "s", owner.c_str());
    dbus::call(bus, m, deadline, reply);
    uint32_t theirs = 0;
    if (reply && dbus::read(reply, 'u', theirs) && theirs != 0 && static_cast<pid_t>(theirs) != ours)
      return fail(Outcome::refused, where + " is KWin (process " + std::to_string(ours) +
                                        "), and " + kKWin + " on the session bus is another (process " +
                                        std::to_string(theirs) + "): its emulated input is not this compositor's");
  }
  int fd = -1;
  {
    dbus::Reply reply;
    sd_bus_message* m = dbus::method(bus, owner, kEisPath, kEis, "connectToEIS");
    sd_bus_message_append(m, "i", kKeyboardAndPointer);
    dbus::call(bus, m, deadline, reply);
    int handed = -1;
    if (!reply || !dbus::read(reply, 'h', handed)) {
      if (lacksInterface(reply)) return fail(Outcome::absent, "");
      if (reply.unanswered())
        return fail(Outcome::refused,
                    where + " is KWin, which did not answer within " + bound.length() + " when asked for " + kEis);
      return fail(Outcome::refused, where + " is KWin, which refused " + kEis + ".connectToEIS: " +
                                        (reply.error.empty() ? "an unexpected reply" : reply.error));
    }
    // The reply owns its descriptor.
    fd = fcntl(handed, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return fail(Outcome::refused, where + " is KWin, and its EIS socket could not be kept");
  }
  // One region an output, none named by a stream.
  auto opened = eis::Sender::open(fd, {}, bound, true);
  if (!opened.made) return fail(Outcome::refused, where + " is KWin, whose emulated input failed: " + opened.outcome.line);
  std::unique_ptr<eis::Sender> sender = std::move(opened.made);
  // As fast as KWin's fake input: KWin needs no breaks, unlike mutter.
  sender->setPaced(false);

  attempt.path = "KWin's EIS (libei)";
  std::string text = attempt.path + " " + kEis + " on " + attempt.socket + ", ";
  std::vector<geometry::Box> boxes;
  for (const eis::Region& r : sender->regions()) {
    // A region is an output: it takes the output's name.
    auto named = std::ranges::find(outputs, r.box, &geometry::Output::box);
    attempt.regions.push_back({named == outputs.end() ? "" : named->name, r.box, r.scale});
    boxes.push_back(r.box);
  }
  geometry::Box box = geometry::boundingBox(boxes);
  text += "layout " + geometry::describe(box) + ", ";
  text += attempt.regions.size() == 1 ? "region " : "regions ";
  for (std::size_t i = 0; i < attempt.regions.size(); ++i) text += (i ? ", " : "") + describe(attempt.regions[i]);
  attempt.layout = box;
  attempt.outputs = std::move(outputs);
  attempt.units =
      "logical pixels of the compositor's layout, each output where KWin places it; positions outside the "
      "outputs are clamped to the layout's edge and then to the nearest output";
  attempt.outcome = {Outcome::connected, std::move(text)};
  attempt.backend = std::make_unique<KWinEis>(bus, std::move(sender));
  return attempt;
}

}  // namespace backend
