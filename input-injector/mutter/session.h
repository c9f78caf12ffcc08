// One remote desktop session of mutter on the session bus (sd-bus), with a
// screen cast stream per monitor so that absolute motion has a place: made
// with a time-out on every call, then fed with the Notify calls, paced so
// that mutter keeps up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/deadline.h"
#include "backend/outcome.h"
#include "dbus/stream.h"

struct sd_bus;

namespace mutter {

class Session {
 public:
  // Connects to the session bus the library picks (DBUS_SESSION_BUS_ADDRESS,
  // or XDG_RUNTIME_DIR/bus), creates a session and records each of these
  // monitors, starts it and waits until every stream is there. Everything
  // together waits until `bound` at most. Absent without a bus or without
  // mutter on it, the line then only what is missing
  // ("org.gnome.Mutter.RemoteDesktop on the session bus (GNOME)"); refused
  // when the bus did not answer or mutter refused, with why.
  static backend::Opened<Session> open(const std::vector<std::string>& connectors, const backend::Deadline& bound);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int version() const { return version_; }

  // A socket to mutter's emulated input for this session, with a pointer
  // and a keyboard (ConnectToEIS, mutter 45 and later), and the mapping id
  // of each stream, in the order of the monitors. -1 when mutter refuses it
  // or has no such call, or a stream names no mapping: the Notify calls
  // are then the way.
  int connectToEis(const backend::Deadline& bound, std::vector<std::string>& mappingIds);

  // The Notify calls. Each is written to the socket by the next flush().
  void motion(std::size_t monitor, double x, double y);
  void button(uint16_t evdev, bool pressed);
  void key(uint16_t evdev, bool pressed);
  // Wheel travel in pixels, positive down as on Wayland.
  void axis(double dy);

  // Writes what is queued and handles the replies already there.
  void flush() { calls_.flush(); }
  // The input is over: stops the session, whose reply says that mutter
  // has handled every call before it.
  void finish();
  // mutter or the bus went away: nothing is sent after it.
  bool failed() const { return calls_.failed(); }

 private:
  Session(sd_bus* bus, std::string owner);

  sd_bus* bus_;
  // mutter's unique name: a mutter started later has none of our objects.
  std::string owner_;
  std::string session_;
  std::vector<std::string> streams_;
  int version_ = 0;
  // The Notify calls, paced and bounded.
  dbus::Stream calls_;
};

}  // namespace mutter
