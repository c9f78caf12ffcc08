// A Win32 window and low-level hooks that print, one line each on standard
// output, the injected input they see: the hooks' events (the raw record of
// what reached Windows) and the window's messages (what an application gets:
// double clicks, characters, modifier state). A test helper.
//
//   ready                        hooks in place, window shown and focused
//   mouse <message> x y [data]   hook: down/up of left/right/middle, wheel,
//                                 and every move's position
//   key down|up vk=0x.. scan=0x.. ext=0|1
//   dblclk left|right|middle x y window: a double click
//   char <code>                  window: a typed character (UTF-16 unit)
//   keydown vk=0x.. shift=0|1 ctrl=0|1 alt=0|1 win=0|1
//   end                          the window saw F24 go up: all before it is in
//
// F24, which the product never sends, is the end mark a test injects after
// the product is done; input reaches the window in order, so everything
// injected before it has been printed by then.
#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

HHOOK mouseHook;
HHOOK keyboardHook;

void line(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stdout, format, arguments);
  va_end(arguments);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

const char* mouseMessage(WPARAM message) {
  switch (message) {
    case WM_MOUSEMOVE: return "move";
    case WM_LBUTTONDOWN: return "leftdown";
    case WM_LBUTTONUP: return "leftup";
    case WM_RBUTTONDOWN: return "rightdown";
    case WM_RBUTTONUP: return "rightup";
    case WM_MBUTTONDOWN: return "middledown";
    case WM_MBUTTONUP: return "middleup";
    case WM_MOUSEWHEEL: return "wheel";
    default: return nullptr;
  }
}

LRESULT CALLBACK onMouse(int code, WPARAM message, LPARAM data) {
  auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
  if (code == HC_ACTION && (event->flags & LLMHF_INJECTED)) {
    if (const char* name = mouseMessage(message)) {
      if (message == WM_MOUSEWHEEL)
        line("mouse %s %ld %ld %d", name, event->pt.x, event->pt.y,
             static_cast<short>(HIWORD(event->mouseData)));
      else
        line("mouse %s %ld %ld", name, event->pt.x, event->pt.y);
    }
  }
  return CallNextHookEx(mouseHook, code, message, data);
}

LRESULT CALLBACK onKey(int code, WPARAM message, LPARAM data) {
  auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
  if (code == HC_ACTION && (event->flags & LLKHF_INJECTED) && event->vkCode != VK_F24)
    line("key %s vk=0x%02lx scan=0x%02lx ext=%d", (event->flags & LLKHF_UP) ? "up" : "down",
         event->vkCode, event->scanCode, (event->flags & LLKHF_EXTENDED) ? 1 : 0);
  return CallNextHookEx(keyboardHook, code, message, data);
}

bool held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

LRESULT CALLBACK onWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      const char* button = message == WM_LBUTTONDBLCLK   ? "left"
                           : message == WM_RBUTTONDBLCLK ? "right"
                                                         : "middle";
      POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      ClientToScreen(window, &at);
      line("dblclk %s %ld %ld", button, at.x, at.y);
      return 0;
    }
    case WM_CHAR:
      line("char %u", static_cast<unsigned>(w));
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (w != VK_F24)
        line("keydown vk=0x%02x shift=%d ctrl=%d alt=%d win=%d", static_cast<unsigned>(w),
             held(VK_SHIFT), held(VK_CONTROL), held(VK_MENU), held(VK_LWIN) || held(VK_RWIN));
      break;
    case WM_KEYUP:
      if (w == VK_F24) {
        line("end");
        PostQuitMessage(0);
        return 0;
      }
      break;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

int main() {
  SetProcessDPIAware();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = onWindow;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = L"InjectorRecorder";
  if (!RegisterClassW(&windowClass)) return 1;
  // The whole virtual desktop, so that every click lands in the window.
  HWND window = CreateWindowExW(
      WS_EX_TOPMOST, windowClass.lpszClassName, L"recorder", WS_POPUP | WS_VISIBLE,
      GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
      GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr,
      nullptr, instance, nullptr);
  if (!window) return 1;
  SetForegroundWindow(window);
  SetFocus(window);
  mouseHook = SetWindowsHookExW(WH_MOUSE_LL, onMouse, instance, 0);
  keyboardHook = SetWindowsHookExW(WH_KEYBOARD_LL, onKey, instance, 0);
  if (!mouseHook || !keyboardHook) return 1;
  // Whatever is pending (the window's first paint and activation) first.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  line("ready");
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  UnhookWindowsHookEx(mouseHook);
  UnhookWindowsHookEx(keyboardHook);
  return 0;
}
