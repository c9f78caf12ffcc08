// The Linux product posts through one of several backends, each in a folder
// of its own: wlroots/ (the virtual pointer and keyboard), kwin/ (KWin's
// fake input), mutter/ (GNOME's remote desktop), uinput/ (a device of the
// kernel's) and x11/ (XTest). choose() (chooser/) tries them in a fixed
// order once, at start-up, and the first that connects takes every event of
// the run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/box.h"
#include "keycodes/evdev.h"
#include "backend/deadline.h"
#include "backend/outcome.h"
#include "standin/cg.h"
#include "standin/kind.h"

namespace backend {

// A connected way of posting. None of its calls prints, throws or ends the
// process: a connection that fails later drops the events after it. Every
// backend's server keeps held buttons, modifiers and click timing itself, so
// only the event's kind, position, button, keycode or wheel delta is used.
class Backend {
 public:
  virtual ~Backend() = default;

  // The event, complete, at the moment the program posts it: sorted by its
  // kind here, and its button or key translated to evdev's code, once for
  // every backend. A button or key with no evdev code is dropped.
  void post(const CGEvent& event) {
    if (!usable()) return;
    switch (sink::kindOf(event.type)) {
      case sink::Kind::move:
        move(event.location);
        break;
      case sink::Kind::press:
        if (uint16_t code = keys::evdevButton(event.button)) button(code, event.location, true);
        break;
      case sink::Kind::release:
        if (uint16_t code = keys::evdevButton(event.button)) button(code, event.location, false);
        break;
      case sink::Kind::key:
        if (uint16_t code = keys::evdevCode(event.keycode)) key(code, event.type == kCGEventKeyDown);
        break;
      case sink::Kind::wheel:
        scroll(event.wheel[0]);
        break;
      case sink::Kind::other:
        break;
    }
  }
  // The program is about to wait for input: what was posted must be sent.
  virtual void flush() = 0;
  // The input is over: what was posted must have been handled, not merely
  // sent. Comes right after a flush.
  virtual void finish() = 0;

  // For input-injector-check alone, which asks once: the name of the
  // layout of the keymap the server's keyboard takes, where the server
  // tells it (mutter's emulated input); empty otherwise.
  virtual std::string keymapLayout() { return ""; }

 protected:
  // False once the connection has failed: every later event is dropped.
  virtual bool usable() = 0;
  // A move, or a drag while a button is held.
  virtual void move(CGPoint to) = 0;
  // A press or release of the button with this evdev code (BTN_LEFT,
  // BTN_RIGHT, BTN_MIDDLE) at this position.
  virtual void button(uint16_t evdev, CGPoint at, bool press) = 0;
  // A press or release of the key with this evdev code, never 0.
  virtual void key(uint16_t evdev, bool press) = 0;
  // A turn of the vertical wheel by this many pixels, positive up.
  virtual void scroll(int32_t delta) = 0;
};

// What trying one backend found, in words and figures for
// input-injector-check. A backend that fills only the first two members
// still works; its report then names no backend, place or outputs.
struct Attempt {
  // Null unless the outcome is connected.
  std::unique_ptr<Backend> backend;
  // Connected: where events go, in one line ("x11 display :1, XTEST 2.2,
  // screen 1280x1024"). Otherwise why not, and what to do; or, for a
  // server of another kind, what it lacks.
  Outcome outcome;

  // The backend's name in the report ("x11", "wlroots", "kwin").
  std::string name;
  // Where it connected or looked: the X display's name, the Wayland
  // compositor's socket. A connected backend with a display is on X: the
  // check lists that display's monitors.
  std::string display;
  std::string socket;
  // Connected: how M lines' coordinates are read, in words, the box around
  // the outputs, and each output, in those coordinates.
  std::string units;
  std::optional<geometry::Box> layout;
  std::vector<geometry::Output> outputs;
  // Connected, for a backend with more than one way: the one taken
  // ("mutter (libei)"); and the server's own input regions, in its
  // coordinates.
  std::string path;
  std::vector<geometry::Output> regions;
  // For a backend that asks the person first (the portal): whether the
  // next run will ask, "consent needed" or "restore token held"; empty
  // for the others.
  std::string consent;
};

// The way of connecting of a backend that needs only its share of the
// start-up, `bound` (X: a server that has not answered by then is refused).
// Never prints; the client libraries read the environment (DISPLAY,
// WAYLAND_DISPLAY, XDG_RUNTIME_DIR) themselves. The Wayland backends' way
// takes the start-up's one connection to the compositor (wayland/lookup.h).
using Connect = Attempt (*)(const Deadline& bound);

}  // namespace backend
