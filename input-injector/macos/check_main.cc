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
geometry::Output output(CGDirectDisplayID display) {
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

// Nothing here asks the person first: the options change nothing.
check::Report find(const check::Options&) {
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
  std::vector<geometry::Box> boxes;
  for (uint32_t i = 0; i < count; ++i) {
    geometry::Output o = output(displays[i]);
    boxes.push_back(o.box);
    report.outputs.push_back(std::move(o));
  }
  if (count > 0) report.layout = geometry::boundingBox(boxes);
  report.units =
      "points of the global display space, from the main display's top-left corner; positions are passed "
      "on as they are";
  return report;
}

}  // namespace

int main(int argc, char** argv) { return check::main(argc, argv, find); }
