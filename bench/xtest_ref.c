/* The reference XTest client: the least a program can do to post pointer
 * moves through XTest. It is the yardstick for input-injector's X backend.
 *
 *   xtest_ref each   reads "M x y" lines from stdin, one flush per event
 *   xtest_ref end    reads "M x y" lines from stdin, one flush at the end
 *   xtest_ref gen N  posts N moves of its own, one flush per event
 *
 * Lines that are not "M x y" are skipped. Exits 1 when no display opens. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  int flushEach = strcmp(argv[1], "end") != 0;
  Display *display = XOpenDisplay(NULL);
  if (!display) return 1;
  if (strcmp(argv[1], "gen") == 0) {
    long count = argc > 2 ? atol(argv[2]) : 1;
    for (long i = 0; i < count; ++i) {
      XTestFakeMotionEvent(display, -1, (int)(100 + i % 1000), (int)(100 + i / 1000 % 800), CurrentTime);
      XFlush(display);
    }
  } else {
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
      if (line[0] != 'M' || line[1] != ' ') continue;
      char *end;
      int x = (int)strtol(line + 2, &end, 10);
      int y = (int)strtol(end, NULL, 10);
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
      if (flushEach) XFlush(display);
    }
  }
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}
