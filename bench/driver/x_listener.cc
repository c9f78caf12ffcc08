/*
 * Selects pointer motion on the root window and reads it from Xlib's event queue, either in bulk
 * for a throughput count or one event at a time until an awaited point appears. Both ways use up
 * the events they read, so reset comes before a run that counts.
 */
#include "x_listener.h"

#include <fcntl.h>
#include <poll.h>

#include "report.h"

namespace bench {

XListener::XListener() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) die("cannot open the X display");
  fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
  root_ = DefaultRootWindow(display_);
  XSelectInput(display_, root_, PointerMotionMask);
  // Waits until the server has handled the selection, so that no motion of a subject started later
  // is missed.
  XSync(display_, False);
}

XListener::~XListener() { XCloseDisplay(display_); }

void XListener::reset(int x, int y) {
  XWarpPointer(display_, None, root_, 0, 0, 0, 0, x, y);
  // The warp causes a motion event itself; after the sync it is in the queue, where the drain
  // removes it.
  XSync(display_, False);
  drain();
}

void XListener::drain() {
  XEvent event;
  while (XPending(display_)) XNextEvent(display_, &event);
}

std::pair<int, int> XListener::pointer() {
  Window rootReturn, child;
  int x = 0, y = 0, wx, wy;
  unsigned mask;
  XQueryPointer(display_, root_, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

int XListener::fd() const { return ConnectionNumber(display_); }

bool XListener::takeMotions(Delivery& d) {
  bool any = false;
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != MotionNotify) continue;
    ++d.motions;
    d.lastX = event.xmotion.x_root;
    d.lastY = event.xmotion.y_root;
    any = true;
  }
  return any;
}

bool XListener::awaitMotion(int x, int y) {
  while (true) {
    // Xlib may already have read events into its own queue, where poll on the socket cannot see
    // them, so the queue is asked first.
    if (!XPending(display_)) {
      pollfd ready = {ConnectionNumber(display_), POLLIN, 0};
      // The two seconds are for silence on the connection: whatever arrives starts them again.
      if (poll(&ready, 1, 2000) == 0) return false;
      continue;
    }
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MotionNotify && event.xmotion.x_root == x && event.xmotion.y_root == y)
      return true;
  }
}

}  // namespace bench
