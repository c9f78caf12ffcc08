/* The reference Windows client: the least a program can do to post pointer
 * moves with SendInput. It is the yardstick for input-injector.exe.
 *
 *   sendinput_ref   reads "M x y" lines from stdin and posts each as one
 *                   absolute move on the virtual desktop, one SendInput
 *                   call per line
 *
 * Lines that are not "M x y" are skipped. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

/* The centre of the pixel on SendInput's 0..65535 scale. */
static LONG normalized(long pixel, int origin, int size) {
  return (LONG)(((long long)(pixel - origin) * 65536 + 32768) / size);
}

int main(void) {
  SetProcessDPIAware();
  int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width <= 0 || height <= 0) return 1;
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    if (line[0] != 'M' || line[1] != ' ') continue;
    char *end;
    long x = strtol(line + 2, &end, 10);
    long y = strtol(end, NULL, 10);
    INPUT input = {0};
    input.type = INPUT_MOUSE;
    input.mi.dx = normalized(x, left, width);
    input.mi.dy = normalized(y, top, height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    SendInput(1, &input, sizeof input);
  }
  return 0;
}
