#include "x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace x11 {

std::vector<geometry::Output> monitors(const std::string& display) {
  std::vector<geometry::Output> found;
  // The product's error handlers are installed: a failure here is silent.
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return found;
  int eventBase, errorBase, major = 0, minor = 0;
  // Monitors came with RandR 1.5.
  if (XRRQueryExtension(connection, &eventBase, &errorBase) && XRRQueryVersion(connection, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* list = XRRGetMonitors(connection, DefaultRootWindow(connection), True, &count);
    for (int i = 0; list && i < count; ++i) {
      char* name = XGetAtomName(connection, list[i].name);
      found.push_back({name ? name : "", {list[i].x, list[i].y, list[i].width, list[i].height}, 1});
      if (name) XFree(name);
    }
    if (list) XRRFreeMonitors(list);
  }
  XCloseDisplay(connection);
  return found;
}

}  // namespace x11
