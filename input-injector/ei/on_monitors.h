// A backend that posts on emulated input, each position to the region of
// the monitor it lands on (mutter's and the portal's EIS ways): each line
// one frame, a key or a wheel turn a frame of its own, the wheel in whole
// clicks with the rest carried. What holds the session beside the sender,
// and how it ends, is the backend's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/wheel_steps.h"
#include "ei/sender.h"
#include "wayland/monitors.h"
#include "wayland/on_monitors.h"

namespace eis {

class OnMonitors : public wayland::OnMonitors {
 public:
  // `regions` in the order of `monitors`, one each.
  OnMonitors(std::unique_ptr<Sender> sender, std::vector<Region> regions, std::vector<wayland::Monitor> monitors)
      : wayland::OnMonitors(std::move(monitors)), sender_(std::move(sender)), regions_(std::move(regions)) {}

  void flush() override { sender_->poll(); }
  std::string keymapLayout() override { return sender_->layout(); }

 protected:
  std::unique_ptr<Sender> sender_;

 private:
  bool usable() override { return !sender_->failed(); }

  void pointTo(const wayland::Target& t) override {
    sender_->motionIn(regions_[t.monitor], monitors_[t.monitor].logical, t.logical.x, t.logical.y);
  }
  void press(uint16_t evdev, bool press) override { sender_->button(evdev, press); }
  void endLine() override { sender_->end(); }

  void key(uint16_t evdev, bool press) override {
    sender_->key(evdev, press);
    sender_->end();
  }

  void scroll(int32_t delta) override {
    // Wayland's positive axis values scroll down, macOS's and X's up.
    sender_->wheel(-steps_.turn(delta).steps);
    sender_->end();
  }

  std::vector<Region> regions_;
  backend::WheelSteps steps_;
};

}  // namespace eis
