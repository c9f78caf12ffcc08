// The X11 backend: posts every event to the X display through the XTest
// extension (served by Xorg, Xwayland and Xvfb). X keeps held buttons,
// modifiers and click timing itself, so only the event's kind, position,
// button, keycode or wheel delta is used.
//
// Nothing here ever prints or ends the process: Xlib's default handlers do
// both, so ours replace them, and once the connection fails every later
// event is dropped without another Xlib call.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <linux/input-event-codes.h>
#include <signal.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "backend/wheel_steps.h"
#include "xconnect/answers.h"
#include "xconnect/refusal.h"
#include "x11/xtest.h"

namespace backend {

namespace {

// Set when the connection to the server is lost; from then on Xlib is not
// called again. Xlib's error handlers are per process, so this is too.
bool gone = false;

// X servers with the evdev keymap number their keys evdev code + 8.
constexpr int kEvdevToX = 8;

// The X buttons of the wheel.
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;

int ignoreError(Display*, XErrorEvent*) { return 0; }

int connectionLost(Display*) {
  gone = true;
  return 0;
}

// Called in place of exit(): returning lets the Xlib call that found the
// failure return, and `gone` keeps us from making another.
void stayAlive(Display*, void*) { gone = true; }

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
  explicit XTest(Display* display) : display_(display) {
    XDisplayKeycodes(display_, &minKeycode_, &maxKeycode_);
  }

  void flush() override {
    if (!gone) XFlush(display_);
  }

  // The server drops whatever it has not yet read from a client whose
  // connection has closed, so the last events of a stream would be lost if
  // the process ended before the server had read them. One round trip at
  // the end waits until it has handled them all.
  void finish() override {
    if (!gone) XSync(display_, False);
  }

 private:
  bool usable() override { return !gone; }

  // Where the pointer is now on the root window of its screen, in one
  // round trip: the server answers after it has handled everything sent
  // before.
  void queryPointer(int& x, int& y) {
    Window root, child;
    int winX, winY;
    unsigned mask;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &winX, &winY, &mask);
  }

  void move(CGPoint at) override {
    int currentX = 0;
    int currentY = 0;
    if (std::isnan(at.x) || std::isnan(at.y)) {
      // Only NaN needs the pointer's position, and so a round trip.
      queryPointer(currentX, currentY);
      if (gone) return;
    }
    // Screen -1: the screen the pointer is on.
    XTestFakeMotionEvent(display_, -1, toX(at.x, currentX), toX(at.y, currentY), CurrentTime);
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
    queryPointer(currentX, currentY);
    if (gone) return;
    int x = toX(at.x, currentX);
    int y = toX(at.y, currentY);
    if (x != currentX || y != currentY) XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    unsigned xbutton = xButton(evdev);
    if (xbutton == 0 || gone) return;
    XTestFakeButtonEvent(display_, xbutton, press, CurrentTime);
  }

  // Checked here because Xlib would cut a keycode above 255 to 8 bits (and
  // so press another key), and the server rejects one outside its range.
  void key(uint16_t evdev, bool press) override {
    int xKeycode = evdev + kEvdevToX;
    if (xKeycode < minKeycode_ || xKeycode > maxKeycode_) return;
    XTestFakeKeyEvent(display_, static_cast<unsigned>(xKeycode), press, CurrentTime);
  }

  void scroll(int32_t delta) override {
    int64_t clicks = wheel_.turn(delta).steps;
    unsigned button = clicks > 0 ? kWheelUp : kWheelDown;
    int64_t count = clicks < 0 ? -clicks : clicks;
    for (int64_t i = 0; i < count && !gone; ++i) {
      XTestFakeButtonEvent(display_, button, True, CurrentTime);
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
  }

  Display* display_;
  int minKeycode_ = 0;
  int maxKeycode_ = -1;
  backend::WheelSteps wheel_;
};

// The display's name without its screen: ":77" for ":77.3"; empty when it
// names no screen but the first.
std::string withoutScreen(const std::string& name) {
  std::size_t colon = name.rfind(':');
  std::size_t dot = name.rfind('.');
  if (colon == std::string::npos || dot == std::string::npos || dot < colon || dot + 1 == name.size()) return "";
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return "";
  return name.substr(0, dot);
}

// Why nothing answered at `name`: Xlib refuses a display whose server runs
// but has no such screen without a word, so the server is asked again
// without the screen, and how many it has.
std::string notAnswering(const std::string& name) {
  std::string server = withoutScreen(name);
  if (!server.empty()) {
    gone = false;
    if (Display* display = XOpenDisplay(server.c_str())) {
      int screens = ScreenCount(display);
      XCloseDisplay(display);
      gone = false;
      std::string first = server + ".0", last = server + "." + std::to_string(screens - 1);
      return "X display " + server + " has no screen " + name.substr(server.size() + 1) + ": set DISPLAY to " +
             (screens == 1 ? "its one screen, " + first : "one of its screens, " + first + " to " + last);
    }
    gone = false;
  }
  return "no X server answers at display " + name + ": check that DISPLAY names a running server (such as :0)";
}

}  // namespace

Attempt connectXTest(const Deadline& bound) {
  Attempt attempt;
  attempt.name = "x11";
  std::string name = XDisplayName(nullptr);
  if (name.empty()) {
    attempt.outcome = {Outcome::absent, "no X display configured: DISPLAY is not set"};
    return attempt;
  }
  attempt.display = name;
  xconnect::Probe probe = xconnect::probe(name, bound);
  if (!probe.unanswered.empty()) {
    attempt.outcome = {Outcome::refused, probe.unanswered};
    return attempt;
  }
  // Writing to a server that has gone would raise SIGPIPE and end the
  // process; the product writes nothing else, so the signal is not needed.
  signal(SIGPIPE, SIG_IGN);
  XSetErrorHandler(ignoreError);
  XSetIOErrorHandler(connectionLost);
  gone = false;
  Display* display = nullptr;
  std::string reason = xconnect::openCapturing([&] { display = XOpenDisplay(probe.display.c_str()); });
  if (!display) {
    // A server that answers and refuses gives its reason; silence means
    // that nothing answered at all.
    if (reason.empty())
      attempt.outcome = {Outcome::refused, notAnswering(name)};
    else
      attempt.outcome = {Outcome::refused, xconnect::refusedLine(name, reason)};
    return attempt;
  }
  XSetIOErrorExitHandler(display, stayAlive, nullptr);
  int eventBase, errorBase, major, minor;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) || gone) {
    if (!gone) XCloseDisplay(display);
    attempt.outcome = {Outcome::refused, "X display " + name +
                                             " has no XTEST extension, which input-injector posts through: start "
                                             "the server with it"};
    return attempt;
  }
  Screen* screen = DefaultScreenOfDisplay(display);
  int64_t width = WidthOfScreen(screen), height = HeightOfScreen(screen);
  attempt.outcome = {Outcome::connected, "x11 display " + name + ", XTEST " + std::to_string(major) + "." +
                                             std::to_string(minor) + ", screen " + std::to_string(width) + "x" +
                                             std::to_string(height)};
  attempt.units =
      "pixels of the X screen, from its top-left corner, rounded to whole pixels; positions outside it are "
      "clamped to its edge";
  attempt.layout = geometry::Box{0, 0, width, height};
  attempt.outputs = {{"screen " + std::to_string(DefaultScreen(display)), *attempt.layout, 1}};
  attempt.backend = std::make_unique<XTest>(display);
  return attempt;
}

}  // namespace backend
