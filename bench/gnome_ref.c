/* The reference mutter client: the plain way for a program to post pointer
 * moves through mutter's remote desktop interface, waiting for the reply to
 * every call. It is the yardstick for input-injector's mutter backend.
 *
 *   gnome_ref CONNECTOR   reads "M x y" lines from stdin and posts each as
 *                         an absolute motion on that monitor's stream
 *
 * Lines that are not "M x y" are skipped. Exits 1 when the session bus,
 * mutter or the monitor is not there. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <systemd/sd-bus.h>

static const char* rd = "org.gnome.Mutter.RemoteDesktop";
static const char* sc = "org.gnome.Mutter.ScreenCast";
static const char* rd_session = "org.gnome.Mutter.RemoteDesktop.Session";

static int stream_added;

static int on_stream_added(sd_bus_message* m, void* data, sd_bus_error* error) {
  (void)m;
  (void)data;
  (void)error;
  stream_added = 1;
  return 0;
}

/* The object path a call returned, copied; NULL when it failed. */
static char* path_of(sd_bus_message* reply) {
  const char* path = NULL;
  if (sd_bus_message_read(reply, "o", &path) < 0) return NULL;
  return strdup(path);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  sd_bus* bus = NULL;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = NULL;
  if (sd_bus_open_user(&bus) < 0) return 1;
  if (sd_bus_call_method(bus, rd, "/org/gnome/Mutter/RemoteDesktop", rd, "CreateSession", &error, &reply,
                         "") < 0)
    return 1;
  char* session = path_of(reply);
  reply = sd_bus_message_unref(reply);
  char* id = NULL;
  if (!session || sd_bus_get_property_string(bus, rd, session, rd_session, "SessionId", &error, &id) < 0)
    return 1;
  if (sd_bus_call_method(bus, sc, "/org/gnome/Mutter/ScreenCast", sc, "CreateSession", &error, &reply,
                         "a{sv}", 1, "remote-desktop-session-id", "s", id) < 0)
    return 1;
  char* cast = path_of(reply);
  reply = sd_bus_message_unref(reply);
  if (!cast || sd_bus_match_signal(bus, NULL, sc, NULL, "org.gnome.Mutter.ScreenCast.Stream",
                                   "PipeWireStreamAdded", on_stream_added, NULL) < 0)
    return 1;
  if (sd_bus_call_method(bus, sc, cast, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor", &error,
                         &reply, "sa{sv}", argv[1], 0) < 0)
    return 1;
  char* stream = path_of(reply);
  reply = sd_bus_message_unref(reply);
  if (!stream || sd_bus_call_method(bus, rd, session, rd_session, "Start", &error, NULL, "") < 0) return 1;
  while (!stream_added) {
    int r = sd_bus_process(bus, NULL);
    if (r < 0) return 1;
    if (r == 0 && sd_bus_wait(bus, 5000000) <= 0) return 1;
  }

  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    if (line[0] != 'M' || line[1] != ' ') continue;
    char* end;
    double x = strtod(line + 2, &end);
    double y = strtod(end, NULL);
    if (sd_bus_call_method(bus, rd, session, rd_session, "NotifyPointerMotionAbsolute", &error, NULL, "sdd",
                           stream, x, y) < 0)
      return 1;
  }
  sd_bus_call_method(bus, rd, session, rd_session, "Stop", &error, NULL, "");
  sd_bus_flush_close_unref(bus);
  return 0;
}
