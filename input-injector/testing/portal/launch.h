// The desktop's RemoteDesktop portal for tests: GNOME Shell headless on the
// mutter rig (testing/gnome_shell/), with the permission store, GNOME's
// portal backend and xdg-desktop-portal itself on the rig's bus; a
// filtering bus proxy that lets a client see the portal alone, as a
// Flatpak's does; and a person at the desktop's dialog, who answers it
// with input the rig posts itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/mutter/launch.h"
#include "testing/process.h"
#include "testing/wayland/observer.h"

namespace portal_testing {

// Whether this machine has GNOME Shell, xdg-desktop-portal with
// ConnectToEIS (1.17 and later), GNOME's backend with it (45 and later)
// and xdg-dbus-proxy.
bool installed();

// GNOME Shell with the portals beside it, ready once the portal answers.
mutter_testing::Desktop gnomeShellWithPortal();

// bubblewrap's arguments, up to and with "--", for a sandbox as Flatpak
// makes one: a root of its own with the system's /usr and /etc read-only,
// `binds` bound read-write at their own paths, and `flatpakInfo` as its
// /.flatpak-info.
std::vector<std::string> bubblewrap(const std::string& flatpakInfo, const std::vector<std::string>& binds);

// A /.flatpak-info that names this app, written at `path`.
void writeFlatpakInfo(const std::string& path, const std::string& appId);

// xdg-dbus-proxy on the rig's bus, with the rules Flatpak gives an app
// that talks to the portals and nothing else; its socket in the rig's
// directory. With `sandboxed`, the proxy runs under bubblewrap with a
// /.flatpak-info that names `appId`, which is how the portal tells a
// Flatpak app (it reads the file of the proxy's process). Stopped by its
// process id.
class Proxy {
 public:
  Proxy(const mutter_testing::Mutter& desktop, const std::string& name, bool sandboxed = false,
        const std::string& appId = "org.example.Host");
  ~Proxy();
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  std::string address() const { return "unix:path=" + socket_; }
  // For a test that ends it before its time.
  pid_t pid() const { return child_.pid(); }

 private:
  std::string socket_;
  process_testing::Child child_;
};

// What the person does with the dialog.
enum class Answer { allow, refuse };

// The person at the desktop, with a pointer and a keyboard of their own:
// the product, run plainly on the rig's bus, which posts through mutter's
// own remote desktop. A headless shell's seat has no pointer or keyboard
// until some device gives it one, and a window has no focus to lose
// before that: so the person's pointer rests over the middle of the
// monitor, where the dialog appears, from the start.
class Person {
 public:
  explicit Person(const mutter_testing::Mutter& desktop);
  ~Person();
  Person(const Person&) = delete;
  Person& operator=(const Person&) = delete;

  // Waits (up to `timeoutMs`) until a dialog has taken the pointer or the
  // keyboard from the observer's window, then answers it: "Allow Remote
  // Interaction" by its mnemonic, each of the first `monitors` monitors the
  // dialog lists ticked (by Tab and Space: where it lists one, it ticks it
  // itself), and Share by its mnemonic; or Escape. False when no dialog
  // came. The observer's lines meanwhile go to `seen`.
  bool answer(wayland_testing::Observer& observer, Answer answer, std::vector<std::string>& seen,
              int timeoutMs = 30000, int monitors = 0);

 private:
  process_testing::Child product_;
};

// Makes the grant that `token` restores one without input, as GNOME keeps
// a Share with "Allow Remote Interaction" left off (which its dialog allows
// only where a screen cast is asked for too): the same entry of the
// permission store, with the device types 0. Empty when the store took
// it, else what went wrong.
std::string withholdInput(const mutter_testing::Mutter& desktop, const std::string& token);
// The same with the grant's monitors taken out, and its device types kept:
// a grant of input with no screen cast stream.
std::string withholdMonitors(const mutter_testing::Mutter& desktop, const std::string& token);

// What the portal and its GNOME backend wrote, for failure messages.
std::string portalLog(const mutter_testing::Mutter& desktop);

}  // namespace portal_testing
