// input-injector-check on macOS: may the product's events be posted from
// here, and onto which display? Posts nothing. The permission it asks about
// belongs to the process that starts the tool (the host application or the
// terminal), which this check shares with the product when started alike.
#include <cstdio>

#include "cg.h"

int main() {
  if (!CGPreflightPostEventAccess()) {
    std::fprintf(stderr,
                 "macOS: no Accessibility permission, so every posted event is dropped; grant it "
                 "to the application that starts input-injector (the host application, or the "
                 "terminal) in System Settings > Privacy & Security > Accessibility\n");
    return 1;
  }
  CGRect bounds = CGDisplayBounds(CGMainDisplayID());
  std::printf("macOS HID event tap, main display %gx%g points\n",
              static_cast<double>(bounds.size.width), static_cast<double>(bounds.size.height));
  return 0;
}
