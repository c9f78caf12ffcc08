// Our virtual pointer on a wlroots compositor: absolute motion in the output
// layout, the three buttons, and the wheel in pixels and in steps.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "standin/cg.h"
#include "wayland/connection.h"
#include "wayland/output_layout.h"
#include "backend/wheel_steps.h"

struct zwlr_virtual_pointer_v1;

namespace wlroots {

class Pointer {
 public:
  // Takes over the device.
  Pointer(wayland::Connection& connection, wayland::OutputLayout& layout,
          zwlr_virtual_pointer_v1* device);
  ~Pointer();
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;

  void move(CGPoint at);
  // A press or release of the evdev button at `at`, moving there first
  // unless the pointer is there already. A release of a button this device
  // does not hold posts only the move: the compositor would hand it on to
  // the window.
  void button(uint16_t evdev, CGPoint at, bool pressed);
  // A wheel delta in pixels, positive to scroll up as on macOS.
  void scroll(int32_t delta);

 private:
  // The motion that places the pointer at `at`; nothing when none can be
  // sent (no output, or NaN with no position known).
  struct Motion {
    uint32_t x, y, xExtent, yExtent;
    bool operator==(const Motion&) const = default;
  };
  std::optional<Motion> motionTo(CGPoint at);
  void send(const Motion& motion);

  wayland::Connection& connection_;
  wayland::OutputLayout& layout_;
  zwlr_virtual_pointer_v1* device_;
  // Where the pointer was last sent, as far as the program knows it.
  std::optional<wayland::Point> known_;
  std::optional<Motion> lastMotion_;
  // The evdev codes of the buttons this device holds.
  std::set<uint32_t> held_;
  backend::WheelSteps wheel_;
};

}  // namespace wlroots
