// Emulated input (EIS) as a sender: the socket a remote desktop session
// hands out through ConnectToEIS (mutter's own, from GNOME 45), spoken
// through libei. Events go in frames, with no bus call per event, and a
// ping that mutter answers once it has handled everything before it.
//
// Two siblings define it, chosen in CMake: sender_libei.cc where the build
// has libei, sender_none.cc (absent, always) where it has not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/box.h"
#include "backend/deadline.h"
#include "backend/outcome.h"

namespace eis {

// One region of mutter's absolute pointer: a monitor's place in mutter's
// own coordinates (device pixels on mutter alone, logical ones in GNOME
// Shell), as one of the session's screen cast streams gives it.
struct Region {
  // The stream's mapping id, which names the region.
  std::string mappingId;
  geometry::Box box;
  // The monitor's scale.
  double scale = 1;
};

class Sender {
 public:
  // Whether this build can speak EIS at all: without it, no session asks.
  static bool built();

  // Takes over the socket `fd` and sets up a sender there: binds the seat's
  // absolute pointer (with its buttons and wheel) and its keyboard, and
  // waits until both devices are resumed, the pointer with a region for
  // every one of `mappingIds`. Refused (with why, which names no server:
  // the caller says whose socket it was) when the server disconnects or the
  // devices are not there by `bound`.
  // With `anyRegions` (a session without streams, as a portal's), the
  // pointer is waited for with whatever regions it has, at least one.
  static backend::Opened<Sender> open(int fd, const std::vector<std::string>& mappingIds,
                                      const backend::Deadline& bound, bool anyRegions = false);
  virtual ~Sender() = default;

  // The pointer's regions; and the layout name of the keyboard's keymap
  // (empty when mutter sent none, or it does not compile), compiled only
  // when asked.
  virtual const std::vector<Region>& regions() const = 0;
  virtual std::string layout() = 0;

  // The events of one line, each in mutter's coordinates and evdev's codes;
  // end() closes the line's frame and writes it out, waiting while mutter
  // has not read what came before.
  virtual void motion(double x, double y) = 0;
  // A motion to (x, y) in the desktop's layout, on the monitor that lies at
  // `monitor` there and whose region is `region`: its place on the
  // monitor, in the region's pixels.
  void motionIn(const Region& region, const geometry::Box& monitor, double x, double y) {
    double across = static_cast<double>(region.box.width) / static_cast<double>(monitor.width);
    double down = static_cast<double>(region.box.height) / static_cast<double>(monitor.height);
    motion(static_cast<double>(region.box.x) + (x - static_cast<double>(monitor.x)) * across,
           static_cast<double>(region.box.y) + (y - static_cast<double>(monitor.y)) * down);
  }
  virtual void button(uint16_t evdev, bool pressed) = 0;
  // Whole wheel clicks, positive down as on Wayland.
  virtual void wheel(int64_t clicks) = 0;
  // The wheel in evdev's high resolution units (120 a click), parts of a
  // click too, positive down: for a server that takes them (KWin).
  virtual void wheelHiRes(int64_t units) = 0;
  virtual void key(uint16_t evdev, bool pressed) = 0;
  virtual void end() = 0;
  // Whether a burst of lines waits for the server and then leaves it a
  // break (pace.h), as mutter needs; on from the start. KWin handles a
  // stream of frames as it handles its fake input's, and takes it unpaced.
  virtual void setPaced(bool paced) = 0;

  // Handles what mutter has sent, without waiting.
  virtual void poll() = 0;
  // The input is over: waits (within a bound) until mutter has handled
  // every event sent, that is until it has answered a ping sent after the
  // last; at once when it has answered one already.
  virtual void finish() = 0;
  // mutter closed the socket: nothing more is sent.
  virtual bool failed() const = 0;
};

}  // namespace eis
