// input-injector-check on macOS: may the product's events be posted from
// here, and onto which displays? Posts nothing. The permission it asks about
// belongs to the process that starts the tool (the host application or the
// terminal), which this check shares with the product when started alike.
#include <cstdint>
#include <string>

#include "macos/cg.h"
#include "check/json.h"
#include "check/report.h"

namespace {

// The most displays listed; a Mac drives far fewer.
constexpr uint32_t kMaxDisplays = 32;

int64_t points(CGFloat value) { return static_cast<int64_t>(value); }

// One display in global points, with its pixels per point.
check::Output output(CGDirectDisplayID display) {
  CGRect bounds = CGDisplayBounds(display);
  double scale = 1;
  if (CGDisplayModeRef mode = CGDisplayCopyDisplayMode(display)) {
    if (CGDisplayModeGetWidth(mode) > 0)
      scale = static_cast<double>(CGDisplayModeGetPixelWidth(mode)) / static_cast<double>(CGDisplayModeGetWidth(mode));
    CGDisplayModeRelease(mode);
  }
  return {"display " + std::to_string(display),
          {points(bounds.origin.x), points(bounds.origin.y), points(bounds.size.width), points(bounds.size.height)},
          scale};
}

check::Report find() {
  check::Report report;
  if (!CGPreflightPostEventAccess()) {
    report.text =
        "macOS: no Accessibility permission, so every posted event is dropped; grant it to the application "
        "that starts input-injector (the host application, or the terminal) in System Settings > Privacy & "
        "Security > Accessibility";
    return report;
  }
  report.arrives = true;
  report.backend = "macos";
  CGRect main = CGDisplayBounds(CGMainDisplayID());
  report.text = "macOS HID event tap, main display " + json::number(main.size.width) + "x" +
                json::number(main.size.height) + " points";
  CGDirectDisplayID displays[kMaxDisplays];
  uint32_t count = 0;
  if (CGGetActiveDisplayList(kMaxDisplays, displays, &count) != 0) count = 0;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  for (uint32_t i = 0; i < count; ++i) {
    check::Output o = output(displays[i]);
    if (i == 0 || o.box.x < left) left = o.box.x;
    if (i == 0 || o.box.y < top) top = o.box.y;
    if (i == 0 || o.box.x + o.box.width > right) right = o.box.x + o.box.width;
    if (i == 0 || o.box.y + o.box.height > bottom) bottom = o.box.y + o.box.height;
    report.outputs.push_back(std::move(o));
  }
  if (count > 0) report.layout = check::Box{left, top, right - left, bottom - top};
  report.units =
      "points of the global display space, from the main display's top-left corner; positions are passed "
      "on as they are";
  return report;
}

}  // namespace

int main(int argc, char** argv) { return check::main(argc, argv, find); }
