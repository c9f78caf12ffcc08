#include "portal/session.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>

#include "dbus/call.h"

namespace portal {

namespace {

using backend::Outcome;
using dbus::Clock;
using dbus::Reply;

constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
// NotifyPointerAxisDiscrete's axis: the vertical one.
constexpr uint32_t kVertical = 0;
// The end of the input's Close awaited but not answered in this long: the
// portal is taken for gone.
constexpr auto kPatience = std::chrono::seconds(10);
// Keep the grant until the person revokes it: the token then restores it.
constexpr uint32_t kPersistUntilRevoked = 2;

// The Response of one request, and what its results hold for us.
struct Answer {
  // -1 until it came: then 0 granted, 1 cancelled by the person, 2 ended
  // in another way.
  int response = -1;
  std::string sessionHandle;
  bool hasDevices = false;
  uint32_t devices = 0;
  std::string restoreToken;
  std::vector<Stream> streams;
};

// A pair of integers, "(ii)", inside its variant.
bool readPair(sd_bus_message* m, int64_t& a, int64_t& b) {
  int32_t x = 0, y = 0;
  if (sd_bus_message_enter_container(m, 'v', "(ii)") <= 0) return false;
  if (sd_bus_message_enter_container(m, 'r', "ii") <= 0) return false;
  bool read = sd_bus_message_read_basic(m, 'i', &x) > 0 && sd_bus_message_read_basic(m, 'i', &y) > 0;
  sd_bus_message_exit_container(m);
  sd_bus_message_exit_container(m);
  a = x;
  b = y;
  return read;
}

// Start's "streams", a(ua{sv}): each node with its "position" and "size".
bool readStreams(sd_bus_message* m, std::vector<Stream>& streams) {
  if (sd_bus_message_enter_container(m, 'v', "a(ua{sv})") <= 0) return false;
  if (sd_bus_message_enter_container(m, 'a', "(ua{sv})") <= 0) return false;
  while (sd_bus_message_enter_container(m, 'r', "ua{sv}") > 0) {
    Stream stream;
    if (sd_bus_message_read_basic(m, 'u', &stream.node) <= 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      if (sd_bus_message_read_basic(m, 's', &key) <= 0) return false;
      if (std::strcmp(key, "position") == 0) {
        if (!readPair(m, stream.box.x, stream.box.y)) return false;
      } else if (std::strcmp(key, "size") == 0) {
        if (!readPair(m, stream.box.width, stream.box.height)) return false;
      } else if (sd_bus_message_skip(m, "v") < 0) {
        return false;
      }
      sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    sd_bus_message_exit_container(m);
    streams.push_back(stream);
  }
  sd_bus_message_exit_container(m);
  sd_bus_message_exit_container(m);
  return true;
}

int onResponse(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* answer = static_cast<Answer*>(data);
  uint32_t response = 2;
  if (sd_bus_message_read_basic(m, 'u', &response) <= 0) response = 2;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") > 0) {
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      if (sd_bus_message_read_basic(m, 's', &key) <= 0) break;
      const char* text = nullptr;
      if (std::strcmp(key, "session_handle") == 0 && sd_bus_message_enter_container(m, 'v', "s") > 0) {
        if (sd_bus_message_read_basic(m, 's', &text) > 0) answer->sessionHandle = text;
        sd_bus_message_exit_container(m);
      } else if (std::strcmp(key, "restore_token") == 0 && sd_bus_message_enter_container(m, 'v', "s") > 0) {
        if (sd_bus_message_read_basic(m, 's', &text) > 0) answer->restoreToken = text;
        sd_bus_message_exit_container(m);
      } else if (std::strcmp(key, "devices") == 0 && sd_bus_message_enter_container(m, 'v', "u") > 0) {
        answer->hasDevices = sd_bus_message_read_basic(m, 'u', &answer->devices) > 0;
        sd_bus_message_exit_container(m);
      } else if (std::strcmp(key, "streams") == 0) {
        answer->streams.clear();
        if (!readStreams(m, answer->streams)) break;
      } else if (sd_bus_message_skip(m, "v") < 0) {
        break;
      }
      sd_bus_message_exit_container(m);
    }
  }
  answer->response = static_cast<int>(response);
  return 0;
}

// Whether the call's error says that the name or the interface is not
// there, rather than that it failed.
bool missing(const Reply& reply) {
  static constexpr const char* kMissing[] = {SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER,
                                             SD_BUS_ERROR_UNKNOWN_INTERFACE, SD_BUS_ERROR_UNKNOWN_PROPERTY,
                                             SD_BUS_ERROR_UNKNOWN_OBJECT, SD_BUS_ERROR_UNKNOWN_METHOD,
                                             SD_BUS_ERROR_INVALID_ARGS};
  for (const char* name : kMissing)
    if (reply.errorName == name) return true;
  return false;
}

std::string refusal(const std::string& step, const Reply& reply, const backend::Deadline& bound) {
  if (reply.unanswered()) return "no answer within " + bound.length() + " when asked " + step;
  return "refused " + step + ": " + (reply.error.empty() ? "an unexpected reply" : reply.error);
}

// Sends the call, whose Response comes on `path`, and waits for the
// Response until `deadline`; the call's own error goes to `reply`.
void awaitResponse(sd_bus* bus, sd_bus_message* m, const std::string& path, Clock::time_point deadline,
                   Reply& reply, Answer& answer) {
  // Subscribed before the call, so that no Response is missed: the bus
  // handles our messages in order.
  sd_bus_slot* slot = nullptr;
  if (sd_bus_match_signal_async(bus, &slot, nullptr, path.c_str(), kRequest, "Response", onResponse, nullptr,
                                &answer) < 0) {
    sd_bus_message_unref(m);
    reply.error = "no subscription to the request's answer";
    return;
  }
  dbus::call(bus, m, deadline, reply);
  if (reply) {
    bool answered = dbus::pump(bus, deadline, [&] { return answer.response >= 0; });
    if (!answered) reply.error = sd_bus_is_open(bus) > 0 ? dbus::kNoAnswer : "the bus went away";
  }
  sd_bus_slot_unref(slot);
}

}  // namespace

Session::~Session() {
  close();
  sd_bus_close_unref(bus_);
}

backend::Opened<Session> Session::open(const backend::Deadline& bound) {
  using Opened = backend::Opened<Session>;
  const std::string what = std::string(kRemoteDesktop) + " on the session bus (xdg-desktop-portal)";
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return Opened::failed(Outcome::absent, what + "; no session bus reachable");
  std::unique_ptr<Session> session(new Session(bus));
  Clock::time_point deadline = bound.end();
  {
    Reply reply;
    dbus::call(bus, dbus::getProperty(bus, kPortal, kPortalPath, kRemoteDesktop, "version"), deadline, reply);
    if (!reply || !dbus::readVariant(reply, 'u', session->version_)) {
      if (missing(reply)) return Opened::failed(Outcome::absent, what);
      if (reply.unanswered())
        return Opened::failed(Outcome::refused,
                              backend::didNotAnswer("the session bus or its RemoteDesktop portal", bound));
      return Opened::failed(Outcome::refused, "RemoteDesktop portal: " + refusal("its version", reply, bound));
    }
  }
  {
    Reply reply;
    dbus::call(bus, dbus::getProperty(bus, kPortal, kPortalPath, kRemoteDesktop, "AvailableDeviceTypes"), deadline,
               reply);
    if (!reply || !dbus::readVariant(reply, 'u', session->deviceTypes_))
      return Opened::failed(Outcome::refused,
                            "RemoteDesktop portal: " + refusal("the device types it offers", reply, bound));
  }
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus, &unique) < 0 || !unique)
    return Opened::failed(Outcome::refused, "the session bus gave no name to this connection");
  // ":1.42" is spelled "1_42" in the request's path.
  for (const char* c = unique + 1; *c; ++c) session->sender_ += *c == '.' ? '_' : *c;
  return {std::move(session), {Outcome::connected, ""}};
}

std::string Session::nextToken() {
  return "input_injector_" + std::to_string(getpid()) + "_" + std::to_string(++requests_);
}

std::string Session::requestPath(const std::string& token) const {
  return std::string(kPortalPath) + "/request/" + sender_ + "/" + token;
}

uint32_t Session::screenSources(const backend::Deadline& bound) {
  Reply reply;
  dbus::call(bus_, dbus::getProperty(bus_, kPortal, kPortalPath, kScreenCast, "AvailableSourceTypes"), bound.end(),
             reply);
  uint32_t types = 0;
  if (!reply || !dbus::readVariant(reply, 'u', types)) return 0;
  return types;
}

backend::Outcome Session::start(const TokenFile& tokens, const backend::Deadline& bound,
                                const backend::Deadline& consent, bool monitors) {
  Clock::time_point deadline = bound.end();
  {
    std::string token = nextToken();
    std::string sessionToken = nextToken();
    sd_bus_message* m = dbus::method(bus_, kPortal, kPortalPath, kRemoteDesktop, "CreateSession");
    if (m) sd_bus_message_append(m, "a{sv}", 2, "handle_token", "s", token.c_str(), "session_handle_token", "s",
                                 sessionToken.c_str());
    Reply reply;
    Answer answer;
    awaitResponse(bus_, m, requestPath(token), deadline, reply, answer);
    if (!reply) return {Outcome::refused, refusal("a session", reply, bound)};
    if (answer.response != 0 || answer.sessionHandle.empty())
      return {Outcome::refused, "created no session (response " +
                                    std::to_string(answer.response) + ")"};
    session_ = answer.sessionHandle;
  }
  std::optional<std::string> held = tokens.load();
  // A file that holds no well-formed token is dropped rather than sent.
  if (!held) tokens.drop();
  for (;;) {
    std::string token = nextToken();
    sd_bus_message* m = dbus::method(bus_, kPortal, kPortalPath, kRemoteDesktop, "SelectDevices");
    if (m) {
      sd_bus_message_append(m, "o", session_.c_str());
      if (held)
        sd_bus_message_append(m, "a{sv}", 4, "handle_token", "s", token.c_str(), "types", "u", kKeyboard | kPointer,
                              "persist_mode", "u", kPersistUntilRevoked, "restore_token", "s", held->c_str());
      else
        sd_bus_message_append(m, "a{sv}", 3, "handle_token", "s", token.c_str(), "types", "u", kKeyboard | kPointer,
                              "persist_mode", "u", kPersistUntilRevoked);
    }
    Reply reply;
    Answer answer;
    awaitResponse(bus_, m, requestPath(token), deadline, reply, answer);
    // A token the portal does not take as one: dropped, and asked anew.
    if (held && (reply.errorName == "org.freedesktop.portal.Error.InvalidArgument" ||
                 reply.errorName == SD_BUS_ERROR_INVALID_ARGS)) {
      tokens.drop();
      held.reset();
      continue;
    }
    if (!reply) return {Outcome::refused, refusal("the keyboard and pointer", reply, bound)};
    if (answer.response != 0)
      return {Outcome::refused, "selected no keyboard and pointer (response " +
                                    std::to_string(answer.response) + ")"};
    break;
  }
  if (monitors) {
    // Every monitor, each a stream: the person sees them in the same dialog.
    // The grant's keeping is the remote desktop's (SelectDevices): a
    // remote desktop session's sources take no persist_mode of their own.
    std::string token = nextToken();
    sd_bus_message* m = dbus::method(bus_, kPortal, kPortalPath, kScreenCast, "SelectSources");
    if (m) {
      sd_bus_message_append(m, "o", session_.c_str());
      sd_bus_message_append(m, "a{sv}", 3, "handle_token", "s", token.c_str(), "types", "u", kMonitor, "multiple",
                            "b", 1);
    }
    Reply reply;
    Answer answer;
    awaitResponse(bus_, m, requestPath(token), deadline, reply, answer);
    if (!reply) {
      // The held token's grant is out of the store until a start.
      tokens.drop();
      return {Outcome::refused, refusal("the monitors as screen cast sources", reply, bound)};
    }
    if (answer.response != 0) {
      tokens.drop();
      return {Outcome::refused, "selected no monitors (response " + std::to_string(answer.response) + ")"};
    }
  }
  // From here the portal holds the token's grant in the session, and puts
  // it back in its store only at the start: the one on file is spent.
  std::string token = nextToken();
  sd_bus_message* m = dbus::method(bus_, kPortal, kPortalPath, kRemoteDesktop, "Start");
  if (m) sd_bus_message_append(m, "osa{sv}", session_.c_str(), "", 1, "handle_token", "s", token.c_str());
  Reply reply;
  Answer answer;
  awaitResponse(bus_, m, requestPath(token), consent.end(), reply, answer);
  if (!reply || answer.response != 0) tokens.drop();
  if (!reply) {
    if (reply.error == dbus::kNoAnswer)
      return {Outcome::refused, "nobody answered the desktop's dialog within " + consent.length() +
                                    " (consent timed out)"};
    return {Outcome::refused, refusal("to start the session", reply, bound)};
  }
  if (answer.response == 1) return {Outcome::refused, "the person refused remote interaction in the desktop's dialog"};
  if (answer.response != 0)
    return {Outcome::refused, "the desktop ended the request for remote interaction (response " +
                                  std::to_string(answer.response) + ")"};
  uint32_t needed = kKeyboard | kPointer;
  if (!answer.hasDevices || (answer.devices & needed) != needed) {
    // A grant without input restores the same with no dialog: it is not
    // kept.
    tokens.drop();
    return {Outcome::refused, "the desktop's dialog granted no keyboard and pointer (devices " +
                                  std::to_string(answer.devices) +
                                  "; on GNOME, \"Allow Remote Interaction\" was left off)"};
  }
  if (monitors) {
    streams_ = answer.streams;
    bool placed = !streams_.empty();
    for (const Stream& stream : streams_) placed = placed && !stream.box.empty();
    if (!placed) {
      tokens.drop();
      return {Outcome::refused, "the desktop's dialog shared no monitor with a place and size (" +
                                    std::to_string(streams_.size()) + " streams)"};
    }
  }
  if (answer.restoreToken.empty() || !tokens.save(answer.restoreToken)) tokens.drop();
  return {Outcome::connected, ""};
}

int Session::connectToEis(const backend::Deadline& bound, std::string& why) {
  sd_bus_message* m = dbus::method(bus_, kPortal, kPortalPath, kRemoteDesktop, "ConnectToEIS");
  if (m) sd_bus_message_append(m, "oa{sv}", session_.c_str(), 0);
  Reply reply;
  dbus::call(bus_, m, bound.end(), reply);
  int fd = -1;
  if (!reply || !dbus::read(reply, 'h', fd)) {
    why = refusal("ConnectToEIS", reply, bound);
    return -1;
  }
  // The reply owns its descriptor.
  return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

sd_bus_message* Session::notify(const char* member) {
  sd_bus_message* m = dbus::method(bus_, kPortal, kPortalPath, kRemoteDesktop, member);
  if (m && sd_bus_message_append(m, "oa{sv}", session_.c_str(), 0) < 0) {
    sd_bus_message_unref(m);
    return nullptr;
  }
  return m;
}

void Session::motion(std::size_t stream, double x, double y) {
  if (stream >= streams_.size()) return;
  sd_bus_message* m = notify("NotifyPointerMotionAbsolute");
  if (m) sd_bus_message_append(m, "udd", streams_[stream].node, x, y);
  calls_.send(m);
}

void Session::button(uint16_t evdev, bool pressed) {
  sd_bus_message* m = notify("NotifyPointerButton");
  if (m) sd_bus_message_append(m, "iu", static_cast<int32_t>(evdev), static_cast<uint32_t>(pressed));
  calls_.send(m);
}

void Session::key(uint16_t evdev, bool pressed) {
  sd_bus_message* m = notify("NotifyKeyboardKeycode");
  if (m) sd_bus_message_append(m, "iu", static_cast<int32_t>(evdev), static_cast<uint32_t>(pressed));
  calls_.send(m);
}

void Session::wheel(int32_t clicks) {
  sd_bus_message* m = notify("NotifyPointerAxisDiscrete");
  if (m) sd_bus_message_append(m, "ui", kVertical, clicks);
  calls_.send(m);
}

void Session::finish() {
  if (session_.empty() || calls_.failed()) return;
  // The portal hands each Notify call on to the desktop's backend in order,
  // and its Close waits for the backend's, which on GNOME waits for
  // mutter's Stop behind the Notify calls on the same connection. So
  // Close's reply comes once every call before it has been handled.
  sd_bus_message* m = dbus::method(bus_, kPortal, session_, kSessionInterface, "Close");
  session_.clear();
  if (!m) return;
  Reply reply;
  dbus::call(bus_, m, Clock::now() + kPatience, reply);
}

void Session::close() {
  if (session_.empty() || sd_bus_is_open(bus_) <= 0) return;
  sd_bus_message* m = dbus::method(bus_, kPortal, session_, kSessionInterface, "Close");
  session_.clear();
  if (!m) return;
  Reply reply;
  dbus::call(bus_, m, Clock::now() + std::chrono::seconds(1), reply);
}

}  // namespace portal
