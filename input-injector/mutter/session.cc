#include "mutter/session.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

#include "dbus/call.h"

namespace mutter {

namespace {

using Clock = std::chrono::steady_clock;
using dbus::call;
using dbus::getProperty;
using dbus::method;
using dbus::pump;
using dbus::read;
using dbus::readVariant;
using dbus::Reply;

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteDesktopPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* kRemoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr const char* kScreenCastPath = "/org/gnome/Mutter/ScreenCast";
constexpr const char* kScreenCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* kScreenCastStream = "org.gnome.Mutter.ScreenCast.Stream";

// The end of the input's Stop awaited but not answered in this long:
// mutter is taken for gone.
constexpr auto kPatience = std::chrono::seconds(10);
// ConnectToEIS's device types: the keyboard and the pointer.
constexpr uint32_t kKeyboardAndPointer = 1 | 2;
// NotifyPointerAxis's flag: the travel comes from a wheel.
constexpr uint32_t kAxisSourceWheel = 2;

}  // namespace

Session::Session(sd_bus* bus, std::string owner) : bus_(bus), owner_(std::move(owner)), calls_(bus) {}

Session::~Session() { sd_bus_close_unref(bus_); }

backend::Opened<Session> Session::open(const std::vector<std::string>& connectors,
                                       const backend::Deadline& bound) {
  using backend::Outcome;
  using Opened = backend::Opened<Session>;
  sd_bus* bus = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r < 0)
    return Opened::failed(Outcome::absent,
                          std::string(kRemoteDesktop) + " on the session bus (GNOME; no session bus reachable)");
  // The compositor's share of start-up: a bus that never answers must not
  // hold the program past it.
  Clock::time_point deadline = bound.end();

  std::string owner;
  {
    Reply reply;
    sd_bus_message* m = method(bus, kBus, kBusPath, kBus, "GetNameOwner");
    sd_bus_message_append(m, "s", kRemoteDesktop);
    call(bus, m, deadline, reply);
    const char* name = nullptr;
    if (!reply || !read(reply, 's', name)) {
      sd_bus_close_unref(bus);
      if (reply.errorName == "org.freedesktop.DBus.Error.NameHasNoOwner")
        return Opened::failed(Outcome::absent, std::string(kRemoteDesktop) + " on the session bus (GNOME)");
      // A bus that does not answer is no sign of a compositor of another
      // kind: it is the reason.
      return Opened::failed(Outcome::refused, "the session bus did not answer: " + reply.error);
    }
    owner = name;
  }
  std::unique_ptr<Session> session(new Session(bus, owner));
  // A call that ran out of time is mutter's silence, not a refusal.
  auto refused = [&bound](const std::string& step, const Reply& reply) {
    if (reply.unanswered())
      return Opened::failed(Outcome::refused,
                            "mutter did not answer within " + bound.length() + " when asked " + step);
    return Opened::failed(Outcome::refused, "mutter refused " + step + ": " +
                                                (reply.error.empty() ? "an unexpected reply" : reply.error));
  };

  {
    Reply reply;
    call(bus, getProperty(bus, owner, kRemoteDesktopPath, kRemoteDesktop, "Version"), deadline, reply);
    int32_t version = 0;
    if (!reply || !readVariant(reply, 'i', version)) return refused("its version", reply);
    session->version_ = version;
  }
  {
    Reply reply;
    call(bus, method(bus, owner, kRemoteDesktopPath, kRemoteDesktop, "CreateSession"), deadline, reply);
    const char* path = nullptr;
    if (!reply || !read(reply, 'o', path)) return refused("a remote desktop session", reply);
    session->session_ = path;
  }

  // The streams that are there, while the subscription that tells them
  // lives: no longer than this function.
  std::set<std::string> added;
  std::unique_ptr<sd_bus_slot, decltype(&sd_bus_slot_unref)> match(nullptr, sd_bus_slot_unref);
  if (!connectors.empty()) {
    std::string id;
    {
      Reply reply;
      call(bus, getProperty(bus, owner, session->session_, kRemoteDesktopSession, "SessionId"), deadline,
           reply);
      const char* text = nullptr;
      if (!reply || !readVariant(reply, 's', text)) return refused("the session's id", reply);
      id = text;
    }
    std::string screenCast;
    {
      Reply reply;
      sd_bus_message* m = method(bus, owner, kScreenCastPath, kScreenCast, "CreateSession");
      sd_bus_message_append(m, "a{sv}", 1, "remote-desktop-session-id", "s", id.c_str());
      call(bus, m, deadline, reply);
      const char* path = nullptr;
      if (!reply || !read(reply, 'o', path)) return refused("a screen cast session", reply);
      screenCast = path;
    }
    // Subscribed before the start, so that no stream's signal is missed:
    // the bus handles our messages in order.
    auto onAdded = [](sd_bus_message* m, void* data, sd_bus_error*) {
      static_cast<std::set<std::string>*>(data)->insert(sd_bus_message_get_path(m));
      return 0;
    };
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal_async(bus, &slot, owner.c_str(), nullptr, kScreenCastStream,
                                  "PipeWireStreamAdded", onAdded, nullptr, &added) < 0) {
      Reply none;
      return refused("a subscription to its streams", none);
    }
    match.reset(slot);
    for (const std::string& connector : connectors) {
      Reply reply;
      sd_bus_message* m = method(bus, owner, screenCast, kScreenCastSession, "RecordMonitor");
      sd_bus_message_append(m, "sa{sv}", connector.c_str(), 0);
      call(bus, m, deadline, reply);
      const char* path = nullptr;
      if (!reply || !read(reply, 'o', path)) return refused("to record monitor " + connector, reply);
      session->streams_.push_back(path);
    }
  }
  {
    Reply reply;
    call(bus, method(bus, owner, session->session_, kRemoteDesktopSession, "Start"), deadline, reply);
    if (!reply) return refused("to start the session", reply);
  }
  bool streaming = pump(bus, deadline, [&] {
    for (const std::string& stream : session->streams_)
      if (!added.count(stream)) return false;
    return true;
  });
  if (!streaming)
    return Opened::failed(Outcome::refused, "mutter started no screen cast stream in time (is pipewire running?)");
  return {std::move(session), {Outcome::connected, ""}};
}

int Session::connectToEis(const backend::Deadline& bound, std::vector<std::string>& mappingIds) {
  Clock::time_point deadline = bound.end();
  mappingIds.clear();
  for (const std::string& stream : streams_) {
    Reply reply;
    call(bus_, getProperty(bus_, owner_, stream, kScreenCastStream, "Parameters"), deadline, reply);
    if (!reply || sd_bus_message_enter_container(reply.message, 'v', "a{sv}") <= 0 ||
        sd_bus_message_enter_container(reply.message, 'a', "{sv}") <= 0)
      return -1;
    std::string id;
    while (sd_bus_message_enter_container(reply.message, 'e', "sv") > 0) {
      const char* key = nullptr;
      if (!read(reply, 's', key)) return -1;
      const char* value = nullptr;
      if (std::strcmp(key, "mapping-id") == 0 && readVariant(reply, 's', value)) {
        id = value;
        sd_bus_message_exit_container(reply.message);
      } else if (sd_bus_message_skip(reply.message, "v") < 0) {
        return -1;
      }
      sd_bus_message_exit_container(reply.message);
    }
    if (id.empty()) return -1;
    mappingIds.push_back(std::move(id));
  }
  Reply reply;
  sd_bus_message* m = method(bus_, owner_, session_, kRemoteDesktopSession, "ConnectToEIS");
  if (m) sd_bus_message_append(m, "a{sv}", 1, "device-types", "u", kKeyboardAndPointer);
  call(bus_, m, deadline, reply);
  int fd = -1;
  if (!reply || !read(reply, 'h', fd)) return -1;
  // The reply owns its descriptor.
  return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void Session::motion(std::size_t monitor, double x, double y) {
  if (monitor >= streams_.size()) return;
  sd_bus_message* m = method(bus_, owner_, session_, kRemoteDesktopSession, "NotifyPointerMotionAbsolute");
  if (m) sd_bus_message_append(m, "sdd", streams_[monitor].c_str(), x, y);
  calls_.send(m);
}

void Session::button(uint16_t evdev, bool pressed) {
  sd_bus_message* m = method(bus_, owner_, session_, kRemoteDesktopSession, "NotifyPointerButton");
  if (m) sd_bus_message_append(m, "ib", static_cast<int32_t>(evdev), static_cast<int>(pressed));
  calls_.send(m);
}

void Session::key(uint16_t evdev, bool pressed) {
  sd_bus_message* m = method(bus_, owner_, session_, kRemoteDesktopSession, "NotifyKeyboardKeycode");
  if (m) sd_bus_message_append(m, "ub", static_cast<uint32_t>(evdev), static_cast<int>(pressed));
  calls_.send(m);
}

void Session::axis(double dy) {
  sd_bus_message* m = method(bus_, owner_, session_, kRemoteDesktopSession, "NotifyPointerAxis");
  if (m) sd_bus_message_append(m, "ddu", 0.0, dy, kAxisSourceWheel);
  calls_.send(m);
}

void Session::finish() {
  if (calls_.failed()) return;
  // mutter's main thread takes the bus's calls in their order, and each
  // Notify hands its event on to the input thread; Stop removes the
  // session's devices through that thread too, behind them. So Stop's
  // reply comes once every call before it has been handled, and the events
  // reach the windows before the devices go. Nothing else is waited for.
  Reply stopped;
  call(bus_, method(bus_, owner_, session_, kRemoteDesktopSession, "Stop"), Clock::now() + kPatience, stopped);
}

}  // namespace mutter
