// A remote desktop session of the desktop's RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop, through xdg-desktop-portal) on the
// session bus: created, its keyboard and pointer selected with the restore
// token held, started (the desktop asks the person, unless the token
// restores an earlier grant), and then the socket of its emulated input.
// Every call waits until a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/deadline.h"
#include "backend/outcome.h"
#include "dbus/stream.h"
#include "geometry/box.h"
#include "portal/token.h"

struct sd_bus;

namespace portal {

// How long start-up waits for the person's answer in the desktop's dialog:
// far longer than a server's share of start-up, and still bounded, so that
// a host that nobody attends goes on to the next backend.
inline constexpr std::chrono::seconds kConsent{60};

// The portal's device types.
inline constexpr uint32_t kKeyboard = 1;
inline constexpr uint32_t kPointer = 2;

// The ScreenCast portal's source type of a whole monitor.
inline constexpr uint32_t kMonitor = 1;

inline constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
inline constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";

// One screen cast stream of a started session: its PipeWire node, which
// the Notify calls name, and the monitor's place and size in the desktop's
// layout.
struct Stream {
  uint32_t node = 0;
  geometry::Box box;
};

class Session {
 public:
  // Connects to the session bus the library picks and reads what the
  // portal's RemoteDesktop offers, by `bound`. Absent without a bus, the
  // portal or its RemoteDesktop (the line then names what is missing);
  // refused when the bus or the portal did not answer.
  static backend::Opened<Session> open(const backend::Deadline& bound);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The interface's version (2 and later have ConnectToEIS), and the device
  // types it offers.
  uint32_t version() const { return version_; }
  uint32_t deviceTypes() const { return deviceTypes_; }

  // The ScreenCast portal's source types (kMonitor), 0 without it.
  uint32_t screenSources(const backend::Deadline& bound);

  // Creates the session, selects the keyboard and the pointer to be kept
  // (persist_mode 2) with the token `tokens` holds, with `monitors` every
  // monitor too (a screen cast stream each, which absolute motion on the
  // Notify calls needs), and starts it, waiting
  // for the person's answer until `consent`; the calls before the start
  // end by `bound`. The token that comes back takes the held one's place;
  // one the portal refuses as malformed is dropped and the selection made
  // again without it; a refusal, a time-out or a grant short of keyboard
  // and pointer keeps none. Connected, or refused with why.
  backend::Outcome start(const TokenFile& tokens, const backend::Deadline& bound, const backend::Deadline& consent,
                         bool monitors = false);

  // The streams Start gave, in its order.
  const std::vector<Stream>& streams() const { return streams_; }

  // The socket of the session's emulated input, or -1 with why.
  int connectToEis(const backend::Deadline& bound, std::string& why);

  // The Notify calls, each written by the next flush(): a position on one
  // of streams(), from its corner; a button and a key by evdev code; whole
  // wheel clicks, positive down as on Wayland.
  void motion(std::size_t stream, double x, double y);
  void button(uint16_t evdev, bool pressed);
  void key(uint16_t evdev, bool pressed);
  void wheel(int32_t clicks);
  // Writes what is queued and handles the replies already there.
  void flush() { calls_.flush(); }
  // The portal or the bus went away: nothing is sent after it.
  bool failed() const { return calls_.failed(); }
  // The input is over: closes the session and waits for the reply, which
  // comes once the desktop has handled every call before it.
  void finish();

  // Ends the session (the desktop stops showing it).
  void close();

 private:
  // xdg-desktop-portal handles the calls of its RemoteDesktop in a pool of
  // threads, so two calls in flight at once may reach the desktop in
  // either order: each Notify call waits for its reply, by which the
  // portal has handed it on.
  explicit Session(sd_bus* bus) : bus_(bus), calls_(bus, 1) {}
  // A Notify call on the session, its options empty.
  sd_bus_message* notify(const char* member);
  // The next request's handle token, and the path its Response comes on.
  std::string nextToken();
  std::string requestPath(const std::string& token) const;

  sd_bus* bus_;
  std::string session_;
  uint32_t version_ = 0;
  uint32_t deviceTypes_ = 0;
  // Our unique name as the portal's request paths spell it.
  std::string sender_;
  uint32_t requests_ = 0;
  std::vector<Stream> streams_;
  dbus::Stream calls_;
};

}  // namespace portal
