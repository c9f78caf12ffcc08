// A backend that posts each position to one monitor, in that monitor's own
// pixels (mutter's and the portal's ways): where each position lands
// (monitors.h), and the rule that a button where the pointer already is
// goes alone.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "backend/interface.h"
#include "wayland/monitors.h"

namespace wayland {

class OnMonitors : public backend::Backend {
 public:
  explicit OnMonitors(std::vector<Monitor> monitors) : monitors_(std::move(monitors)) {}

 protected:
  // A motion to the target, a button, and the end of the line's events.
  virtual void pointTo(const Target& target) = 0;
  virtual void press(uint16_t evdev, bool press) = 0;
  virtual void endLine() {}

  // In the order that a Target's monitor counts.
  std::vector<Monitor> monitors_;

 private:
  void send(const Target& target) {
    known_ = target.logical;
    pointTo(target);
  }

  void move(CGPoint to) override {
    if (auto target = placeOnMonitors(to, known_, monitors_)) send(*target);
    endLine();
  }

  void button(uint16_t evdev, CGPoint at, bool press) override {
    // Where the pointer is already, the button goes alone.
    auto target = placeOnMonitors(at, known_, monitors_);
    if (target && target->logical != known_) send(*target);
    this->press(evdev, press);
    endLine();
  }

  // Where the pointer was last sent, in the logical layout.
  std::optional<Point> known_;
};

}  // namespace wayland
