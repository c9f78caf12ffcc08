// The Windows product's sink: every event goes to SendInput as soon as it
// is posted. Windows keeps held keys and buttons and counts double clicks
// itself, so click state and flags are not sent. SendInput fails without a
// word where Windows blocks injection (a window of a higher integrity
// level, the secure desktop); the product has nothing to tell then either.
#include <windows.h>

#include <vector>

#include "windows/dpi.h"
#include "standin/sink.h"
#include "windows/translate.h"

namespace sink {

namespace {

// The live desktop's monitors. Asking Windows for them on every event costs
// far more than posting it does (under Wine a millisecond), so they are
// asked again only when half a second has passed: monitors that come and
// go are seen that soon.
class SystemDesktop final : public windows::Desktop {
 public:
  RECT virtualScreen() const override {
    refresh();
    return screen_;
  }

  RECT nearestMonitor(POINT at) const override {
    refresh();
    return windows::nearestOf(monitors_, at);
  }

  POINT cursor() const override {
    POINT at{0, 0};
    GetCursorPos(&at);
    return at;
  }

  WORD layoutKey(WORD scan) const override {
    return static_cast<WORD>(MapVirtualKeyW(scan, MAPVK_VSC_TO_VK_EX));
  }

 private:
  static constexpr ULONGLONG kFreshForMs = 500;

  static BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT rect, LPARAM list) {
    reinterpret_cast<std::vector<RECT>*>(list)->push_back(*rect);
    return TRUE;
  }

  void refresh() const {
    ULONGLONG now = GetTickCount64();
    if (!monitors_.empty() && now - askedAt_ < kFreshForMs) return;
    askedAt_ = now;
    monitors_.clear();
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors_));
    if (monitors_.empty()) {
      // No monitor at all (a session without a display): the primary
      // screen's metrics, whatever they are.
      monitors_.push_back({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    }
    screen_ = windows::unionOf(monitors_);
  }

  mutable std::vector<RECT> monitors_;
  mutable RECT screen_{};
  mutable ULONGLONG askedAt_ = 0;
};

SystemDesktop desktop;
// Reused from one event to the next: no allocation once it has grown.
std::vector<INPUT> inputs;

}  // namespace

bool open() {
  windows::awareOfMonitorDpi();
  return true;
}

bool mayCreate() { return true; }

void post(const CGEvent& event) {
  inputs.clear();
  windows::translate(event, desktop, inputs);
  if (!inputs.empty())
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void release(const CGEvent&) {}

// SendInput has queued each event before it returned.
void flush() {}
void finish() {}

}  // namespace sink
