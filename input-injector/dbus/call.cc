#include "dbus/call.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dbus {

namespace {

uint64_t microseconds(Clock::duration d) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  return us > 0 ? static_cast<uint64_t>(us) : 0;
}

int onReply(sd_bus_message* message, void* data, sd_bus_error*) {
  auto* reply = static_cast<Reply*>(data);
  reply->message = sd_bus_message_ref(message);
  if (const sd_bus_error* e = sd_bus_message_get_error(message)) {
    reply->errorName = e->name ? e->name : "";
    reply->error = e->message ? e->message : reply->errorName;
  }
  return 0;
}

}  // namespace

bool Reply::unanswered() const {
  return errorName == "org.freedesktop.DBus.Error.Timeout" || errorName == "org.freedesktop.DBus.Error.NoReply" ||
         error == kNoAnswer;
}

uint64_t left(Clock::time_point deadline) {
  return deadline == Clock::time_point::max() ? UINT64_MAX : microseconds(deadline - Clock::now());
}

bool pump(sd_bus* bus, Clock::time_point deadline, const std::function<bool()>& done) {
  while (!done()) {
    int r = sd_bus_process(bus, nullptr);
    if (r < 0) return false;
    if (r > 0) continue;
    if (Clock::now() >= deadline) return false;
    r = sd_bus_wait(bus, left(deadline));
    if (r < 0 && r != -EINTR) return false;
  }
  return true;
}

void call(sd_bus* bus, sd_bus_message* message, Clock::time_point deadline, Reply& reply) {
  sd_bus_slot* slot = nullptr;
  int r = sd_bus_call_async(bus, &slot, message, onReply, &reply, std::max<uint64_t>(1, left(deadline)));
  sd_bus_message_unref(message);
  if (r < 0) {
    reply.error = std::strerror(-r);
    return;
  }
  bool answered = pump(bus, deadline, [&] { return reply.message != nullptr; });
  sd_bus_slot_unref(slot);
  if (!answered && reply.error.empty())
    reply.error = sd_bus_is_open(bus) > 0 ? kNoAnswer : "the bus went away";
}

sd_bus_message* method(sd_bus* bus, const std::string& destination, const std::string& path, const char* interface,
                       const char* member) {
  sd_bus_message* m = nullptr;
  sd_bus_message_new_method_call(bus, &m, destination.c_str(), path.c_str(), interface, member);
  return m;
}

sd_bus_message* getProperty(sd_bus* bus, const std::string& destination, const std::string& path,
                            const char* interface, const char* name) {
  sd_bus_message* m = method(bus, destination, path, "org.freedesktop.DBus.Properties", "Get");
  if (m) sd_bus_message_append(m, "ss", interface, name);
  return m;
}

}  // namespace dbus
