#include "wlroots/pointer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "virtual-pointer-client.h"

namespace wlroots {

namespace {

// The protocol's values (wl_pointer's enums).
constexpr uint32_t kPressed = 1, kReleased = 0;
constexpr uint32_t kVertical = 0;
constexpr uint32_t kSourceWheel = 0;

// Request sizes on the wire: an 8-byte header and 4 bytes per argument.
constexpr std::size_t request(int arguments) { return 8 + 4 * static_cast<std::size_t>(arguments); }

}  // namespace

Pointer::Pointer(wayland::Connection& connection, wayland::OutputLayout& layout,
                 zwlr_virtual_pointer_v1* device)
    : connection_(connection), layout_(layout), device_(device) {}

Pointer::~Pointer() { zwlr_virtual_pointer_v1_destroy(device_); }

std::optional<Pointer::Motion> Pointer::motionTo(CGPoint at) {
  layout_.current();
  geometry::Box box = layout_.box();
  auto point = wayland::place(at, known_, box);
  if (!point) return std::nullopt;
  known_ = point;
  // The extents are the box in steps, so that every step is a position.
  // A box too large for that (beyond 16 million pixels) gets whole pixels.
  uint64_t steps = wayland::kSteps;
  if (static_cast<uint64_t>(std::max(box.width, box.height)) * steps > std::numeric_limits<uint32_t>::max())
    steps = 1;
  double scale = static_cast<double>(steps);
  auto along = [scale](double value, int64_t origin) {
    return static_cast<uint32_t>(std::llround((value - static_cast<double>(origin)) * scale));
  };
  return Motion{along(point->x, box.x), along(point->y, box.y),
                static_cast<uint32_t>(static_cast<uint64_t>(box.width) * steps),
                static_cast<uint32_t>(static_cast<uint64_t>(box.height) * steps)};
}

void Pointer::send(const Motion& motion) {
  zwlr_virtual_pointer_v1_motion_absolute(device_, wayland::milliseconds(), motion.x, motion.y,
                                          motion.xExtent, motion.yExtent);
  zwlr_virtual_pointer_v1_frame(device_);
  lastMotion_ = motion;
  connection_.queued(request(5) + request(0));
}

void Pointer::move(CGPoint at) {
  if (auto motion = motionTo(at)) send(*motion);
}

void Pointer::button(uint16_t evdev, CGPoint at, bool pressed) {
  auto motion = motionTo(at);
  if (motion && motion != lastMotion_) send(*motion);
  if (!pressed && !held_.contains(evdev)) return;
  if (pressed)
    held_.insert(evdev);
  else
    held_.erase(evdev);
  zwlr_virtual_pointer_v1_button(device_, wayland::milliseconds(), evdev, pressed ? kPressed : kReleased);
  zwlr_virtual_pointer_v1_frame(device_);
  connection_.queued(request(3) + request(0));
}

void Pointer::scroll(int32_t delta) {
  if (delta == 0) return;
  // The bound on pixels also keeps them within a wl_fixed.
  auto [steps, pixels] = wheel_.turn(delta);
  // Wayland's positive axis values scroll down, macOS's and X's up.
  uint32_t time = wayland::milliseconds();
  zwlr_virtual_pointer_v1_axis_source(device_, kSourceWheel);
  wl_fixed_t value = wl_fixed_from_int(static_cast<int>(-pixels));
  if (steps != 0)
    zwlr_virtual_pointer_v1_axis_discrete(device_, time, kVertical, value, static_cast<int32_t>(-steps));
  else
    zwlr_virtual_pointer_v1_axis(device_, time, kVertical, value);
  zwlr_virtual_pointer_v1_frame(device_);
  connection_.queued(request(1) + request(4) + request(0));
}

}  // namespace wlroots
