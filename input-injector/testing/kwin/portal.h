// KDE's RemoteDesktop portal on the KWin rig (kwinWithPortal, launch.h):
// its dialog answered as a person would, with the key (Return or Escape)
// that the rig's approver posts into it once KWin says it is the active
// window, and a client of our own that asks the portal for a session.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "testing/wayland/launch.h"

struct sd_bus;

namespace kwin_testing {

// Whether KDE's portal with ConnectToEIS is installed: xdg-desktop-portal
// 1.17 or later with xdg-desktop-portal-kde 6.1 or later (Debian 13).
bool portalInstalled();

// Waits until the portal's front end and KDE's back end own their names on
// the rig's bus; throws when they do not within half a minute.
void awaitPortal(const wayland_testing::Compositor& kwin);

// The caption of KDE's RemoteDesktop dialog; the rig runs in the C locale.
inline constexpr const char* kDialog = "Remote control requested";

// What a JavaScript expression gives in a script of KWin's own
// (org.kde.kwin.Scripting), as text; nothing when KWin ran no script.
std::optional<std::string> evaluate(const wayland_testing::Compositor& kwin, const std::string& expression);

// Whether a window with this caption is KWin's active window now.
bool isActive(const wayland_testing::Compositor& kwin, const std::string& caption);

// How the person answers the dialog: not at all (no dialog is expected),
// Allow (Return, its default button) or Cancel (Escape).
enum class Answer { none, allow, refuse };

// Waits up to `patience` until the dialog is the active window, then
// answers it with its key through the approver, again while it stays: true
// when the dialog came.
bool answer(const wayland_testing::Compositor& kwin, Answer answer, std::chrono::milliseconds patience);

// What one portal session gave.
struct Grant {
  // Start's response: 0 granted, 1 cancelled, 2 ended otherwise; -1 when
  // it did not answer in time.
  int response = -1;
  // The device types granted: 1 keyboard, 2 pointer.
  uint32_t devices = 0;
  std::string restoreToken;
  // ConnectToEIS's socket, the caller's to close; -1 when none.
  int eis = -1;
  // The first call that failed, and why.
  std::string error;
};

// A portal client of our own on the rig's bus, through sd-bus: one remote
// desktop session, which lives as long as the client.
class PortalClient {
 public:
  explicit PortalClient(const wayland_testing::Compositor& kwin);
  ~PortalClient();
  PortalClient(const PortalClient&) = delete;
  PortalClient& operator=(const PortalClient&) = delete;

  // CreateSession, SelectDevices (keyboard and pointer, persist mode 2,
  // `token` to restore when not empty), Start and ConnectToEIS; while Start
  // waits, the dialog gets `given` (answer()). Start waits at most
  // `patience` for the portal's answer.
  Grant start(const std::string& token, Answer given, std::chrono::milliseconds patience);

 private:
  const wayland_testing::Compositor& kwin_;
  sd_bus* bus_ = nullptr;
};

}  // namespace kwin_testing
