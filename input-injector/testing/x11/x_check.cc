#include "testing/x11/x_check.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace x11_testing {

check::Report checkPosting(const std::string& display, int64_t width, int64_t height) {
  Display* client = XOpenDisplay(display.c_str());
  if (!client) throw std::runtime_error("cannot open " + display);
  int eventBase, errorBase, major = 0, minor = 0;
  XTestQueryExtension(client, &eventBase, &errorBase, &major, &minor);
  XCloseDisplay(client);
  check::Report report;
  report.arrives = true;
  report.backend = "x11";
  report.display = display;
  report.text = "x11 display " + display + ", XTEST " + std::to_string(major) + "." + std::to_string(minor) +
                ", screen " + std::to_string(width) + "x" + std::to_string(height);
  report.units =
      "pixels of the X screen, from its top-left corner, rounded to whole pixels; positions outside it are "
      "clamped to its edge";
  report.layout = geometry::Box{0, 0, width, height};
  report.outputs = {{"screen", *report.layout, 1}};
  return report;
}

check::Report checkFailing(const std::string& display, const std::string& text) {
  check::Report report;
  report.display = display;
  report.text = text;
  return report;
}

}  // namespace x11_testing
