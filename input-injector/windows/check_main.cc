// input-injector-check.exe: where would the product's events go on
// Windows? The virtual desktop and every monitor, in the product's
// coordinates, and what SendInput cannot reach from this process. Posts
// nothing.
#include <windows.h>

#include <string>
#include <vector>

#include "geometry/box.h"
#include "windows/dpi.h"
#include "check/report.h"
#include "windows/translate.h"

namespace {

std::string utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

// A window station's or desktop's name ("WinSta0", "Default"); empty when
// it cannot be read.
std::string objectName(HANDLE object) {
  wchar_t name[256] = {};
  DWORD needed = 0;
  if (!object || !GetUserObjectInformationW(object, UOI_NAME, name, sizeof name - sizeof name[0], &needed))
    return "";
  return utf8(name);
}

struct Monitor {
  geometry::Output output;
  RECT rect;
};

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  reinterpret_cast<std::vector<Monitor>*>(list)->push_back(
      {{utf8(info.szDevice), {r.left, r.top, r.right - r.left, r.bottom - r.top}, 1}, r});
  return TRUE;
}

// The mandatory integrity level of this process's token (SECURITY_MANDATORY_*_RID),
// or -1 when it cannot be read.
long integrityLevel() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return -1;
  DWORD size = 0;
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  long level = -1;
  if (size && GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    level = static_cast<long>(*GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u));
  }
  CloseHandle(token);
  return level;
}

// What SendInput's events never reach from a process at this level:
// Windows drops input aimed at windows of a higher integrity level, and at
// another desktop.
std::string unreachable(long level) {
  const std::string secure = "the secure desktop (UAC prompts, the lock screen)";
  if (level >= SECURITY_MANDATORY_SYSTEM_RID) return "SendInput does not reach " + secure;
  if (level >= SECURITY_MANDATORY_HIGH_RID)
    return "SendInput does not reach windows of system-integrity processes (this one is high), nor " + secure;
  if (level >= SECURITY_MANDATORY_MEDIUM_RID)
    return "SendInput does not reach windows of elevated programs (this one runs at medium integrity), nor " +
           secure;
  if (level >= 0)
    return "SendInput reaches only windows of low integrity (this one is low: sandboxed), not " + secure;
  return "SendInput does not reach windows of a higher integrity level than this process (its own is "
         "unknown), nor " + secure;
}

// Nothing here asks the person first: the options change nothing.
check::Report find(const check::Options&) {
  windows::awareOfMonitorDpi();
  check::Report report;
  std::string station = objectName(GetProcessWindowStation());
  std::string ours = objectName(GetThreadDesktop(GetCurrentThreadId()));
  report.display = station + "\\" + ours;
  HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  std::string active = objectName(input);
  if (input) CloseDesktop(input);
  if (active.empty()) {
    report.text = "windows: the desktop that takes input cannot be opened from " + report.display +
                  " (a UAC prompt or the lock screen is up, or this is a service's session), so SendInput's "
                  "events would be dropped";
    return report;
  }
  if (active != ours) {
    report.text = "windows: input goes to desktop " + active + ", not to this program's " + report.display +
                  ", so SendInput's events would be dropped: run input-injector on desktop " + active;
    return report;
  }
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
  if (monitors.empty()) {
    // As the product does: the primary screen's metrics, whatever they are.
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    monitors.push_back({{"primary screen", {0, 0, r.right, r.bottom}, 1}, r});
  }
  std::vector<RECT> rects;
  for (const Monitor& m : monitors) {
    rects.push_back(m.rect);
    report.outputs.push_back(m.output);
  }
  RECT screen = windows::unionOf(rects);
  report.layout = geometry::Box{screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top};
  report.arrives = true;
  report.backend = "sendinput";
  report.text = "windows SendInput on desktop " + report.display + ", virtual desktop " +
                geometry::describe(*report.layout) + " (" +
                std::to_string(monitors.size()) + (monitors.size() == 1 ? " monitor)" : " monitors)");
  report.warning = unreachable(integrityLevel());
  report.units =
      "physical pixels of the virtual desktop, from the primary monitor's top-left corner, rounded to whole "
      "pixels; a position off every monitor goes to the nearest one";
  return report;
}

}  // namespace

int main(int argc, char** argv) { return check::main(argc, argv, find); }
