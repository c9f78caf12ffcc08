// The KWin backend: posts every event through org_kde_kwin_fake_input.
// KWin keeps held buttons and modifiers itself and works the modifiers out
// from the keys it is sent, so only the event's kind, position, button,
// keycode or wheel delta is used. The requests carry no time stamps: KWin
// stamps the events when it handles them.
//
// Nothing here prints: the connection's log handler is silent, and once it
// fails every later event is dropped.
#include "kwin/fake_input.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/wheel_units.h"
#include "geometry/box.h"
#include "wayland/connection.h"
#include "fake-input-client.h"
#include "wayland/lookup.h"
#include "wayland/output_layout.h"

namespace backend {

namespace {

constexpr const char* kInterface = "org_kde_kwin_fake_input";
// keyboard_key came in version 4, pointer_motion_absolute in 3.
constexpr uint32_t kVersion = 4;

// What each request takes in the socket: a header and two 32-bit words.
constexpr std::size_t kRequestBytes = 16;

constexpr uint32_t kPressed = 1;
constexpr uint32_t kReleased = 0;

class FakeInput final : public Backend {
 public:
  FakeInput(std::unique_ptr<wayland::Connection> connection,
            std::unique_ptr<wayland::OutputLayout> layout, org_kde_kwin_fake_input* input)
      : connection_(std::move(connection)), layout_(std::move(layout)), input_(input) {}

  ~FakeInput() override {
    // The protocol has no destructor request: this frees our proxy alone,
    // and KWin drops the device when the connection closes.
    org_kde_kwin_fake_input_destroy(input_);
  }

  void flush() override { connection_->flush(); }

  void finish() override { connection_->finish(); }

 private:
  bool usable() override { return !connection_->failed(); }

  void move(CGPoint at) override {
    layout_->current();
    std::optional<wayland::Point> to = wayland::place(at, pointer_, layout_->box());
    if (!to || to == pointer_) return;
    org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_double(to->x),
                                                    wl_fixed_from_double(to->y));
    pointer_ = to;
    connection_->queued(kRequestBytes);
  }

  void button(uint16_t evdev, CGPoint at, bool press) override {
    move(at);
    org_kde_kwin_fake_input_button(input_, evdev, press ? kPressed : kReleased);
    connection_->queued(kRequestBytes);
  }

  void key(uint16_t evdev, bool press) override {
    org_kde_kwin_fake_input_keyboard_key(input_, evdev, press ? kPressed : kReleased);
    connection_->queued(kRequestBytes);
  }

  // The axis value is what clients read as pixels; Qt turns 10 of them into
  // one wheel click (120), GTK into one scroll step. Positive scrolls down on
  // Wayland, where a positive delta of ours scrolls up. The bound keeps it
  // well inside what a wl_fixed holds (8,388,607).
  void scroll(int32_t delta) override {
    int64_t pixels = -injector::wheel::boundedPixels(delta);
    if (pixels == 0) return;
    org_kde_kwin_fake_input_axis(input_, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                 wl_fixed_from_int(static_cast<int32_t>(pixels)));
    connection_->queued(kRequestBytes);
  }

  std::unique_ptr<wayland::Connection> connection_;
  std::unique_ptr<wayland::OutputLayout> layout_;
  org_kde_kwin_fake_input* input_;
  // Where we last put the pointer; unknown until the first move.
  std::optional<wayland::Point> pointer_;
};

}  // namespace

bool isKWin(const wayland::Connection& connection) {
  // A compositor without our protocol is KWin when it has one of them.
  static constexpr const char* kKWinOnly[] = {
      "org_kde_kwin_blur_manager", "org_kde_kwin_contrast_manager", "org_kde_kwin_shadow_manager",
      "org_kde_kwin_slide_manager", "org_kde_kwin_appmenu_manager", "org_kde_plasma_shell",
      "kde_output_device_v2",
  };
  for (const char* interface : kKWinOnly)
    if (connection.find(interface)) return true;
  return false;
}

Attempt connectKWinFakeInput(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound) {
  Attempt attempt = wayland::reach(compositor, "kwin");
  if (!compositor) return attempt;
  wayland::Connection* connection = compositor.get();
  std::string where = "wayland compositor " + attempt.socket;
  const wayland::Global* global = connection->find(kInterface);
  if (!global && !isKWin(*connection)) {
    attempt.outcome = {Outcome::foreign, std::string(kInterface) + " (KWin)"};
    return attempt;
  }
  if (!global) {
    attempt.outcome = {Outcome::refused, where + " is KWin, which offers no " + kInterface +
                                             " to this program: KWin offers it only to a program whose desktop "
                                             "entry has X-KDE-Wayland-Interfaces=" + kInterface +
                                             " and Exec= the program's path (the package installs them)"};
    return attempt;
  }
  if (global->version < kVersion) {
    attempt.outcome = {Outcome::refused, where + " offers " + kInterface + " version " +
                                             std::to_string(global->version) + ", and keys need version " +
                                             std::to_string(kVersion) + ": update KWin"};
    return attempt;
  }
  auto layout = std::make_unique<wayland::OutputLayout>(*connection);
  auto* input = static_cast<org_kde_kwin_fake_input*>(
      connection->bind(*global, &org_kde_kwin_fake_input_interface, kVersion));
  // KWin ignores every request of a client that has not said who it is.
  org_kde_kwin_fake_input_authenticate(input, "input-injector",
                                       "posts the pointer, key and wheel input of its host program");
  if (!connection->roundtrip(bound)) {
    org_kde_kwin_fake_input_destroy(input);
    attempt.outcome = {Outcome::refused, where + " went away when " + kInterface + " was bound"};
    return attempt;
  }
  geometry::Box box = layout->box();
  std::string text = where + ", KWin's fake input " + kInterface + " " + std::to_string(kVersion) + ", ";
  if (box.empty()) {
    text += "no outputs (pointer motion goes nowhere)";
  } else {
    text += "layout " + geometry::describe(box) + " (" + std::to_string(layout->outputs()) +
            (layout->outputs() == 1 ? " output)" : " outputs)");
    attempt.layout = box;
  }
  attempt.outcome = {Outcome::connected, std::move(text)};
  attempt.units = wayland::OutputLayout::units(true);
  attempt.outputs = layout->figures();
  attempt.backend = std::make_unique<FakeInput>(std::move(compositor), std::move(layout), input);
  return attempt;
}

}  // namespace backend
