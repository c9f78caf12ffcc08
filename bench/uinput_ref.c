/* The reference uinput client: the least a program can do to post pointer
 * moves through a uinput device. It is the yardstick for input-injector's
 * uinput backend.
 *
 *   uinput_ref WIDTH HEIGHT [keyboard]
 *       makes an absolute pointer of WIDTH x HEIGHT pixels at 256 values a
 *       pixel (with "keyboard", also the other buttons, a wheel and the
 *       keyboard's keys, as input-injector's device has: the kernel then
 *       hands every event to its keyboard handler too), waits until a reader
 *       opens it, reads "M x y" lines from stdin and writes each as the
 *       axes that changed (ABS_X, ABS_Y) and SYN_REPORT in one write
 *
 * Lines that are not "M x y" are skipped. At the end it keeps the device
 * 250 ms, as the product does, and destroys it. Exits 1 when /dev/uinput
 * does not open. */
#include <fcntl.h>
#include <linux/uinput.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

static void axis(int fd, int code, int max) {
  struct uinput_abs_setup abs;
  memset(&abs, 0, sizeof abs);
  abs.code = (unsigned short)code;
  abs.absinfo.maximum = max;
  ioctl(fd, UI_SET_ABSBIT, code);
  ioctl(fd, UI_ABS_SETUP, &abs);
}

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  int width = atoi(argv[1]), height = atoi(argv[2]);
  int fd = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  ioctl(fd, UI_SET_EVBIT, EV_SYN);
  ioctl(fd, UI_SET_EVBIT, EV_KEY);
  ioctl(fd, UI_SET_KEYBIT, BTN_LEFT);
  if (argc > 3 && strcmp(argv[3], "keyboard") == 0) {
    ioctl(fd, UI_SET_KEYBIT, BTN_RIGHT);
    ioctl(fd, UI_SET_KEYBIT, BTN_MIDDLE);
    for (int key = KEY_ESC; key <= KEY_MICMUTE; ++key) ioctl(fd, UI_SET_KEYBIT, key);
    ioctl(fd, UI_SET_EVBIT, EV_REL);
    ioctl(fd, UI_SET_RELBIT, REL_WHEEL);
    ioctl(fd, UI_SET_RELBIT, REL_WHEEL_HI_RES);
  }
  ioctl(fd, UI_SET_EVBIT, EV_ABS);
  axis(fd, ABS_X, width * 256 - 1);
  axis(fd, ABS_Y, height * 256 - 1);
  struct uinput_setup setup;
  memset(&setup, 0, sizeof setup);
  setup.id.bustype = BUS_VIRTUAL;
  strcpy(setup.name, "uinput_ref");
  ioctl(fd, UI_DEV_SETUP, &setup);
  /* The reader gets only what is written after it opened the node. */
  int watch = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(watch, "/dev/input", IN_OPEN);
  if (ioctl(fd, UI_DEV_CREATE) != 0) return 1;
  struct pollfd opened = {watch, POLLIN, 0};
  poll(&opened, 1, 2000);

  char line[256];
  /* Only the axes that change, as the kernel passes on nothing else. */
  int lastX = -1, lastY = -1;
  while (fgets(line, sizeof line, stdin)) {
    if (line[0] != 'M' || line[1] != ' ') continue;
    char *end;
    int x = (int)strtol(line + 2, &end, 10) * 256;
    int y = (int)strtol(end, NULL, 10) * 256;
    struct input_event events[3];
    size_t count = 0;
    memset(events, 0, sizeof events);
    if (x != lastX) {
      events[count].type = EV_ABS;
      events[count].code = ABS_X;
      events[count++].value = x;
    }
    if (y != lastY) {
      events[count].type = EV_ABS;
      events[count].code = ABS_Y;
      events[count++].value = y;
    }
    if (count == 0) continue;
    events[count].type = EV_SYN;
    events[count++].code = SYN_REPORT;
    lastX = x;
    lastY = y;
    if (write(fd, events, count * sizeof events[0]) != (ssize_t)(count * sizeof events[0])) return 1;
  }
  struct timespec linger = {0, 250000000};
  nanosleep(&linger, NULL);
  ioctl(fd, UI_DEV_DESTROY);
  close(fd);
  return 0;
}
