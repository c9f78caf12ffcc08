// The uinput backend: one device of ours (device.h), made at the first
// event, so that input-injector-check, which posts nothing, makes none. The
// kernel holds the buttons and keys; the compositor reading the device
// keeps the modifiers and maps the keys through its own keymap.
#include "uinput/uinput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#include "core/wheel_units.h"
#include "geometry/box.h"
#include "uinput/device.h"
#include "uinput/screen.h"
#include "backend/wheel_steps.h"

namespace backend {

namespace {

using std::chrono::milliseconds;

// How long the first event waits for a reader to open the new device: a
// compositor's libinput takes up to a quarter of a second; with none, only
// a reader already watching comes (the console's keyboard needs no open).
constexpr milliseconds kCompositorWait{2000};
constexpr milliseconds kAloneWait{500};

// libinput debounces buttons as if they were worn switches: a change of a
// button within 25 ms of that button's last change is held back (a release
// then lands after the moves that follow it) or, as a bounce, dropped with
// the next one (a second click right after the first is lost). A change of
// the button that changed last waits until this long after that change;
// any other button's change resets libinput's watch, and keys have none.
constexpr std::chrono::microseconds kButtonSettle{26000};

class Uinput final : public Backend {
 public:
  Uinput(std::unique_ptr<uinput::Device> device, uinput::Screen layout, milliseconds wait)
      : device_(std::move(device)), layout_(std::move(layout)), wait_(wait) {
    // Each logical pixel gets wayland::kSteps axis values, so that libinput,
    // which maps value v to v * width / (max + 1), lands each on its pixel
    // and keeps sub-pixel positions; a box too large for that gets pixels.
    int64_t longest = std::max(layout_.box.width, layout_.box.height);
    if (longest * wayland::kSteps > std::numeric_limits<int32_t>::max()) steps_ = 1;
  }

  // The layout and its outputs, for the check's report.
  void figures(Attempt& attempt) const {
    attempt.socket = layout_.socket;
    attempt.units = layout_.socket.empty()
                        ? "pixels of the display, from its top-left corner; positions outside are clamped to its edge"
                        : wayland::OutputLayout::units(false);
    attempt.layout = layout_.box;
    attempt.outputs = layout_.outputs;
  }

  std::string describe() const {
    return std::string("uinput /dev/uinput, device \"") + uinput::kDeviceName + "\" (absolute pointer at " +
           std::to_string(steps_) + (steps_ == 1 ? " value" : " values") +
           " a pixel, 3 buttons, wheel, the keycode table's keys), layout " + geometry::describe(layout_.box) +
           " from " + layout_.source;
  }

  void flush() override {}
  void finish() override { device_->close(); }

 private:
  int32_t maxX() const { return static_cast<int32_t>(layout_.box.width * steps_ - 1); }
  int32_t maxY() const { return static_cast<int32_t>(layout_.box.height * steps_ - 1); }

  bool usable() override { return !failed_; }

  // The device appears at the first event, and the event waits for its reader.
  bool ready() {
    if (!device_->created() && !device_->create(maxX(), maxY(), wait_)) failed_ = true;
    return !failed_;
  }

  void send(std::initializer_list<input_event> events) {
    if (!device_->frame(events)) failed_ = true;
  }

  // One axis in device values, placed as wayland::place() places a
  // position, with one rounding: the steps are the values.
  int32_t axisValue(double value, int64_t origin, int64_t size) const {
    return static_cast<int32_t>(wayland::placeAxis(value, origin, size, steps_));
  }

  // Sends the motion to `at` in a frame of its own, unless the pointer is
  // there already: the kernel drops a value equal to the current one.
  void moveTo(CGPoint at) {
    const geometry::Box& box = layout_.box;
    bool nanX = std::isnan(at.x), nanY = std::isnan(at.y);
    // Before anything was sent a NaN takes the box's edge, and two post
    // nothing.
    bool known = x_ >= 0;
    if (nanX && nanY && !known) return;
    int32_t x = nanX ? (known ? x_ : 0) : axisValue(at.x, box.x, box.width);
    int32_t y = nanY ? (known ? y_ : 0) : axisValue(at.y, box.y, box.height);
    if (x != x_ && y != y_) send({uinput::event(EV_ABS, ABS_X, x), uinput::event(EV_ABS, ABS_Y, y)});
    else if (x != x_) send({uinput::event(EV_ABS, ABS_X, x)});
    else if (y != y_) send({uinput::event(EV_ABS, ABS_Y, y)});
    x_ = x;
    y_ = y;
  }

  void move(CGPoint to) override {
    if (ready()) moveTo(to);
  }

  void button(uint16_t evdev, CGPoint at, bool press) override {
    if (!ready()) return;
    moveTo(at);
    if (failed_) return;
    if (evdev == lastButton_) std::this_thread::sleep_until(lastButtonAt_ + kButtonSettle);
    send({uinput::event(EV_KEY, evdev, press ? 1 : 0)});
    lastButton_ = evdev;
    lastButtonAt_ = std::chrono::steady_clock::now();
  }

  void key(uint16_t evdev, bool press) override {
    if (ready()) send({uinput::event(EV_KEY, evdev, press ? 1 : 0)});
  }

  void scroll(int32_t delta) override {
    if (delta == 0 || !ready()) return;
    backend::WheelSteps::Turn turn = wheel_.turn(delta);
    // evdev's positive wheel values scroll up, as macOS's do.
    int64_t hiResUnits = turn.pixels * injector::wheel::kHiResPerPixel;
    auto hiRes = uinput::event(EV_REL, REL_WHEEL_HI_RES, static_cast<int32_t>(hiResUnits));
    if (turn.steps != 0) send({uinput::event(EV_REL, REL_WHEEL, static_cast<int32_t>(turn.steps)), hiRes});
    else send({hiRes});
  }

  std::unique_ptr<uinput::Device> device_;
  uinput::Screen layout_;
  milliseconds wait_;
  int64_t steps_ = wayland::kSteps;
  bool failed_ = false;
  // Where the pointer was last sent, as the kernel holds it: -1 until then,
  // for the device starts outside its range (device.cc), so that the first
  // move is sent whatever it is.
  int32_t x_ = -1, y_ = -1;
  backend::WheelSteps wheel_;
  // The button that changed last (0 for none yet) and when, on the clock
  // of the kernel's event times.
  uint16_t lastButton_ = 0;
  std::chrono::steady_clock::time_point lastButtonAt_;
};

Attempt connect(std::optional<uinput::Screen> layout, milliseconds wait) {
  Attempt attempt;
  attempt.name = "uinput";
  auto opened = uinput::Device::open();
  if (!opened.made) {
    attempt.outcome = std::move(opened.outcome);
    // Without the device node the machine offers no uinput at all: said only
    // where a compositor answered, which this device would have served.
    if (layout && attempt.outcome.kind == Outcome::absent) attempt.outcome.kind = Outcome::refused;
    return attempt;
  }
  auto backend = std::make_unique<Uinput>(std::move(opened.made), layout ? *layout : uinput::kernelScreen(), wait);
  attempt.outcome = {Outcome::connected, backend->describe()};
  backend->figures(attempt);
  attempt.backend = std::move(backend);
  return attempt;
}

}  // namespace

Attempt connectUinputUnderWayland(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound) {
  if (!compositor) {
    Attempt none;
    none.name = "uinput";
    none.outcome = {Outcome::absent, "no Wayland compositor reachable (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)"};
    return none;
  }
  return connect(uinput::compositorScreen(*compositor, bound), kCompositorWait);
}

Attempt connectUinputWithoutDisplay(std::unique_ptr<wayland::Connection>& compositor, const Deadline&) {
  // A compositor that answers had its turn before X.
  if (compositor) return {};
  return connect(std::nullopt, kAloneWait);
}

}  // namespace backend
