// rig_serve: one of the rigs' private servers for a script, such as the
// benchmarks' bench/run, started and stopped as the tests start and stop
// theirs.
//
//   rig_serve x11 WIDTHxHEIGHT
//   rig_serve sway WIDTHxHEIGHT
//   rig_serve mutter WIDTHxHEIGHT [refusing-eis]
//   rig_serve gnome-shell-portal WIDTHxHEIGHT CHECK STATE
//   rig_serve kwin WIDTHxHEIGHT TRUSTED
//
// Prints what a client needs, one NAME=VALUE a line (DISPLAY; WAYLAND_DIR,
// WAYLAND_SOCKET and the client's environment; DBUS_SESSION_BUS_ADDRESS
// for mutter and KWin, whose fake input only the program at TRUSTED gets;
// for GNOME Shell with the RemoteDesktop portal also
// PORTAL_BUS_ADDRESS, a bus proxy that shows the portal alone, on which the
// consent was collected with CHECK --ask-now and kept in the state
// directory STATE), then "ready", and keeps the server until its standard input
// ends; then it stops what it started, by process id, and exits. A server
// that does not start gives a line on standard error and status 1.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "testing/mutter/launch.h"
#include "testing/kwin/launch.h"
#include "testing/portal/launch.h"
#include "testing/process.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/launch.h"
#include "testing/x11/launch.h"

namespace {

bool size(const char* text, int& width, int& height) {
  return std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

void print(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  std::printf("ready\n");
  std::fflush(stdout);
}

// Until standard input ends.
void hold() {
  char chunk[256];
  while (read(0, chunk, sizeof chunk) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc < 3 || !size(argv[2], width, height)) {
    std::fprintf(stderr,
                 "usage: rig_serve x11|sway|mutter WIDTHxHEIGHT [resetting|refusing-eis]\n"
                 "       rig_serve gnome-shell-portal WIDTHxHEIGHT CHECK STATE\n"
                 "       rig_serve kwin WIDTHxHEIGHT TRUSTED\n");
    return 2;
  }
  const std::string kind = argv[1];
  try {
    if (kind == "x11") {
      // Resetting: as xvfb-run starts it, it resets when its last client
      // leaves.
      bool resets = argc > 3 && std::string(argv[3]) == "resetting";
      x11_testing::XServer server({"-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"},
                                  {resets, ""});
      print({"DISPLAY=" + server.name()});
      hold();
    } else if (kind == "sway") {
      wayland_testing::Output output;
      output.width = width;
      output.height = height;
      wayland_testing::Compositor sway(wayland_testing::sway({output}));
      std::vector<std::string> lines = {"WAYLAND_DIR=" + sway.directory(), "WAYLAND_SOCKET=" + sway.socket()};
      print(lines);
      hold();
    } else if (kind == "mutter") {
      bool refusing = argc > 3 && std::string(argv[3]) == "refusing-eis";
      mutter_testing::Mutter mutter({mutter_testing::Monitor{width, height}},
                                    refusing ? mutter_testing::mutterWithoutEis() : mutter_testing::mutterItself());
      std::vector<std::string> lines = {"WAYLAND_DIR=" + mutter.compositor().directory(),
                                        "WAYLAND_SOCKET=" + mutter.compositor().socket(),
                                        "DBUS_SESSION_BUS_ADDRESS=" + mutter.busAddress()};
      print(lines);
      hold();
    } else if (kind == "gnome-shell-portal" && argc > 4) {
      mutter_testing::Mutter shell({mutter_testing::Monitor{width, height}}, portal_testing::gnomeShellWithPortal());
      portal_testing::Proxy proxy(shell, "portal-bus");
      std::vector<std::string> env = shell.compositor().clientEnvironment();
      env.insert(env.end(), {"DBUS_SESSION_BUS_ADDRESS=" + proxy.address(), std::string("XDG_STATE_HOME=") + argv[4],
                             "DISPLAY"});
      {
        // The person agrees once, as the tests' does; the token spares the
        // runs after it the dialog.
        wayland_testing::Observer observer(shell.compositor());
        portal_testing::Person person(shell);
        observer.drain(500);
        process_testing::Child check(argv[3], env, {"--ask-now"});
        std::vector<std::string> seen;
        bool asked = person.answer(observer, portal_testing::Answer::allow, seen);
        auto granted = check.finish(90'000);
        if (!asked || granted.status != 0) {
          std::fprintf(stderr, "rig_serve: no consent through the portal: %s%s\n", granted.err.c_str(),
                       portal_testing::portalLog(shell).c_str());
          return 1;
        }
      }
      print({"WAYLAND_DIR=" + shell.compositor().directory(), "WAYLAND_SOCKET=" + shell.compositor().socket(),
             "DBUS_SESSION_BUS_ADDRESS=" + shell.busAddress(), "PORTAL_BUS_ADDRESS=" + proxy.address()});
      hold();
    } else if (kind == "kwin" && argc > 3) {
      // Its fake input for the program at TRUSTED alone.
      wayland_testing::Compositor kwin(kwin_testing::kwin({argv[3]}, 1, width, height));
      print({"WAYLAND_DIR=" + kwin.directory(), "WAYLAND_SOCKET=" + kwin.socket(),
             "DBUS_SESSION_BUS_ADDRESS=" + kwin_testing::busAddress(kwin)});
      hold();
    } else {
      std::fprintf(stderr, "rig_serve: no server called %s\n", kind.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rig_serve: %s\n", e.what());
    return 1;
  }
  return 0;
}
