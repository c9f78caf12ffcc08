// A mutter remote desktop of the test's own on a private session bus, for
// the faults no real mutter shows on purpose. It owns
// org.gnome.Mutter.RemoteDesktop on the bus in DBUS_SESSION_BUS_ADDRESS,
// tells version 1, makes one session on CreateSession, takes the Notify
// calls and prints "ready" once it owns the name, "stopped" at Stop.
//
// Usage: fake_mutter MODE
//   never-start  takes every Start without an answer
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kSessionPath = "/org/gnome/Mutter/RemoteDesktop/Session/1";

// The calls held unanswered, for as long as it runs.
std::vector<sd_bus_message*> held;

int hold(sd_bus_message* call) {
  held.push_back(sd_bus_message_ref(call));
  return 1;
}

int version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "i", 1);
}
int sessionId(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "1");
}
int createSession(sd_bus_message* call, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(call, "o", kSessionPath);
}
int start(sd_bus_message* call, void*, sd_bus_error*) { return hold(call); }
int stop(sd_bus_message* call, void*, sd_bus_error*) {
  std::puts("stopped");
  std::fflush(stdout);
  return sd_bus_reply_method_return(call, "");
}
int notify(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, ""); }

const sd_bus_vtable kRemoteDesktop[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "i", version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("CreateSession", "", "o", createSession, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable kSession[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("SessionId", "s", sessionId, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Start", "", "", start, 0),
    SD_BUS_METHOD("Stop", "", "", stop, 0),
    SD_BUS_METHOD("NotifyPointerMotionAbsolute", "sdd", "", notify, 0),
    SD_BUS_METHOD("NotifyPointerButton", "ib", "", notify, 0),
    SD_BUS_METHOD("NotifyKeyboardKeycode", "ub", "", notify, 0),
    SD_BUS_METHOD("NotifyPointerAxis", "ddu", "", notify, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string name = argv[1];
  if (name != "never-start") return 2;
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return 1;
  if (sd_bus_add_object_vtable(bus, nullptr, "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                               kRemoteDesktop, nullptr) < 0 ||
      sd_bus_add_object_vtable(bus, nullptr, kSessionPath, "org.gnome.Mutter.RemoteDesktop.Session", kSession,
                               nullptr) < 0 ||
      sd_bus_request_name(bus, "org.gnome.Mutter.RemoteDesktop", 0) < 0)
    return 1;
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    int r = sd_bus_process(bus, nullptr);
    if (r < 0) return 1;
    if (r == 0 && sd_bus_wait(bus, UINT64_MAX) < 0) return 1;
  }
}
