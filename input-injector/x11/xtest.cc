// The X11 backend: posts every event to the X display through the XTest
// extension (served by Xorg, Xwayland and Xvfb), on libxcb: the requests go
// out as they are made, and start-up costs the setup and the extension's
// round trips, on the one connection (xconnect/connection.h). X keeps held
// buttons, modifiers and click timing itself, so only the event's kind,
// position, button, keycode or wheel delta is used.
//
// Nothing here ever prints or ends the process: once the connection fails,
// every later event is dropped without another request.
#include <linux/input-event-codes.h>
#include <signal.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
// A member of xkb.h is named after a C++ keyword. clang warns of the
// macro; GCC knows no such warning, so it is told to let that pass.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wkeyword-macro"
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "backend/wheel_steps.h"
#include "xconnect/connection.h"
#include "x11/xtest.h"

namespace backend {

namespace {

// X servers with the evdev keymap number their keys evdev code + 8.
constexpr int kEvdevToX = 8;

// The X buttons of the wheel.
constexpr uint8_t kWheelUp = 4;
constexpr uint8_t kWheelDown = 5;

// A coordinate as X's signed 16-bit field takes it: rounded to nearest,
// clamped to the field's range (infinities to its ends), and `current` for
// NaN. The comparisons come before any conversion, so none is out of range.
int toX(double value, int current) {
  constexpr double kLow = std::numeric_limits<int16_t>::min();
  constexpr double kHigh = std::numeric_limits<int16_t>::max();
  if (std::isnan(value)) return current;
  if (value <= kLow) return static_cast<int>(kLow);
  if (value >= kHigh) return static_cast<int>(kHigh);
  return static_cast<int>(std::lround(value));
}

// The X button of an evdev button; 0 for none.
unsigned xButton(uint16_t evdev) {
  switch (evdev) {
    case BTN_LEFT: return 1;
    case BTN_MIDDLE: return 2;
    case BTN_RIGHT: return 3;
    default: return 0;
  }
}

class XTest final : public Backend {
 public:
  explicit XTest(std::unique_ptr<xconnect::Connection> connection)
      : connection_(std::move(connection)), x_(connection_->xcb), root_(connection_->screen->root) {
    const xcb_setup_t* setup = xcb_get_setup(x_);
    minKeycode_ = setup->min_keycode;
    maxKeycode_ = setup->max_keycode;
  }

  // What the server sent unasked (the errors of requests it refused, the
  // MappingNotify every client gets) is let go of here, so that it does
  // not pile up over a long stream.
  void flush() override {
    if (!usable()) return;
    xcb_flush(x_);
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(x_)) std::free(event);
  }

  // The server drops whatever it has not yet read from a client whose
  // connection has closed, so the last events of a stream would be lost if
  // the process ended before the server had read them. One round trip at
  // the end waits until it has handled them all.
  void finish() override {
    if (usable()) std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
  }

 private:
  bool usable() override { return !xcb_connection_has_error(x_); }

  // Where the pointer is now on the root window of its screen, in one
  // round trip: the server answers after it has handled everything sent
  // before. False when the connection failed.
  bool queryPointer(int& x, int& y) {
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(x_, xcb_query_pointer(x_, root_), nullptr);
    if (!reply) return false;
    x = reply->root_x;
    y = reply->root_y;
    std::free(reply);
    return true;
  }

  // Root none: the screen the pointer is on.
  void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) {
    xcb_test_fake_input(x_, type, detail, XCB_CURRENT_TIME, XCB_NONE, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
  }

  void move(CGPoint at) override {
    int currentX = 0;
    int currentY = 0;
    // Only NaN needs the pointer's position, and so a round trip.
    if ((std::isnan(at.x) || std::isnan(at.y)) && !queryPointer(currentX, currentY)) return;
    fake(XCB_MOTION_NOTIFY, 0, toX(at.x, currentX), toX(at.y, currentY));
  }

  // A press or release moves the pointer first only when it is elsewhere,
  // as a real mouse would: an extra motion would be a zero-length drag to
  // the client under the pointer. The server is asked where the pointer is,
  // not told what was sent last, because the real mouse or another client
  // may have moved it between two lines; a press or release is rare next
  // to moves, so its round trip costs little.
  void button(uint16_t evdev, CGPoint at, bool press) override {
    int currentX = 0;
    int currentY = 0;
    if (!queryPointer(currentX, currentY)) return;
    int x = toX(at.x, currentX);
    int y = toX(at.y, currentY);
    if (x != currentX || y != currentY) fake(XCB_MOTION_NOTIFY, 0, x, y);
    unsigned xbutton = xButton(evdev);
    if (xbutton == 0) return;
    fake(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(xbutton));
  }

  // Checked here because a keycode is 8 bits on the wire (one above 255
  // would press another key), and the server rejects one outside its
  // range.
  void key(uint16_t evdev, bool press) override {
    int xKeycode = evdev + kEvdevToX;
    if (xKeycode < minKeycode_ || xKeycode > maxKeycode_) return;
    fake(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<uint8_t>(xKeycode));
  }

  void scroll(int32_t delta) override {
    int64_t clicks = wheel_.turn(delta).steps;
    uint8_t button = clicks > 0 ? kWheelUp : kWheelDown;
    int64_t count = clicks < 0 ? -clicks : clicks;
    for (int64_t i = 0; i < count && usable(); ++i) {
      fake(XCB_BUTTON_PRESS, button);
      fake(XCB_BUTTON_RELEASE, button);
    }
  }

  std::unique_ptr<xconnect::Connection> connection_;
  xcb_connection_t* x_;
  xcb_window_t root_;
  int minKeycode_ = 0;
  int maxKeycode_ = -1;
  backend::WheelSteps wheel_;
};

}  // namespace

Attempt connectXTest(const Deadline& bound) {
  Attempt attempt;
  attempt.name = "x11";
  const char* named = std::getenv("DISPLAY");
  if (!named || !*named) {
    attempt.outcome = {Outcome::absent, "no X display configured: DISPLAY is not set"};
    return attempt;
  }
  std::string name = named;
  attempt.display = name;
  // The extensions, asked together, then XTEST's version and XKB's use,
  // together too: two round trips, in the connection's bound. The client
  // is XKB-aware, as every Xlib client is: for one that is not, Xvfb 21's
  // RECORD missed the first key after a burst of wheel clicks.
  bool present = false;
  std::unique_ptr<xcb_test_get_version_reply_t, decltype(&std::free)> version(nullptr, &std::free);
  backend::Opened<xconnect::Connection> opened = xconnect::open(name, bound, [&](xcb_connection_t* x) {
    xcb_prefetch_extension_data(x, &xcb_test_id);
    xcb_prefetch_extension_data(x, &xcb_xkb_id);
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(x, &xcb_test_id);
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(x, &xcb_xkb_id);
    present = xtest && xtest->present;
    if (!present) return;
    xcb_test_get_version_cookie_t asked = xcb_test_get_version(x, 2, 2);
    if (xkb && xkb->present) {
      xcb_xkb_use_extension_cookie_t used = xcb_xkb_use_extension(x, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
      version.reset(xcb_test_get_version_reply(x, asked, nullptr));
      std::free(xcb_xkb_use_extension_reply(x, used, nullptr));
    } else {
      version.reset(xcb_test_get_version_reply(x, asked, nullptr));
    }
  });
  if (!opened.made) {
    // DISPLAY names it, so its absence is a refusal with what to do.
    attempt.outcome = {Outcome::refused, std::move(opened.outcome.line)};
    return attempt;
  }
  if (!present || !version) {
    attempt.outcome = {Outcome::refused, "X display " + name +
                                             " has no XTEST extension, which input-injector posts through: start "
                                             "the server with it"};
    return attempt;
  }
  // Writing to a server that has gone would raise SIGPIPE and end the
  // process; the product writes nothing else, so the signal is not needed.
  signal(SIGPIPE, SIG_IGN);
  const xcb_screen_t* screen = opened.made->screen;
  int64_t width = screen->width_in_pixels, height = screen->height_in_pixels;
  attempt.outcome = {Outcome::connected, "x11 display " + name + ", XTEST " +
                                             std::to_string(version->major_version) + "." +
                                             std::to_string(version->minor_version) + ", screen " +
                                             std::to_string(width) + "x" + std::to_string(height)};
  attempt.units =
      "pixels of the X screen, from its top-left corner, rounded to whole pixels; positions outside it are "
      "clamped to its edge";
  attempt.layout = geometry::Box{0, 0, width, height};
  attempt.outputs = {{"screen " + std::to_string(opened.made->screenNumber), *attempt.layout, 1}};
  attempt.backend = std::make_unique<XTest>(std::move(opened.made));
  return attempt;
}

}  // namespace backend
