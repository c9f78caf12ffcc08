#include "windows/dpi.h"

#include <windows.h>

namespace windows {

void awareOfMonitorDpi() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto set = user32 ? reinterpret_cast<SetContext>(reinterpret_cast<void (*)()>(
                          GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                    : nullptr;
  // Windows 10 1703 and later; before that, system awareness is the best.
  if (!set || !set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) SetProcessDPIAware();
}

}  // namespace windows
