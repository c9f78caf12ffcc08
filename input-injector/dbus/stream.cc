#include "dbus/stream.h"

#include <systemd/sd-bus.h>

#include <thread>

#include "dbus/call.h"

namespace dbus {

namespace {

// Whether a reply says that the peer or our session is gone, rather than
// that it could not take one call (a stream that ended, a position off
// every stream).
bool gone(const Reply& reply) {
  if (!reply.message) return true;
  static constexpr const char* kGone[] = {SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER,
                                          SD_BUS_ERROR_NO_REPLY, SD_BUS_ERROR_DISCONNECTED,
                                          SD_BUS_ERROR_UNKNOWN_OBJECT};
  for (const char* name : kGone)
    if (reply.errorName == name) return true;
  return false;
}

}  // namespace

void Stream::send(sd_bus_message* m) {
  if (!m) return;
  if (failed_) {
    sd_bus_message_unref(m);
    return;
  }
  // Past the desktop's pace (ei/pace.h), a break once every call before
  // has been answered.
  bool pause = pace_.due(Clock::now());
  if (pause || ++calls_ % roundTripEvery_ == 0) {
    // Waited for as long as the bus connection stays open: a stalled peer
    // or bus loses nothing, and the input backs up meanwhile, as on a
    // stalled X server. Only a closed connection or a reply that says the
    // peer is gone ends the stream.
    Reply reply;
    call(bus_, m, Clock::time_point::max(), reply);
    if (gone(reply)) failed_ = true;
    if (pause) std::this_thread::sleep_for(eis::kBreak);
    return;
  }
  sd_bus_message_set_expect_reply(m, 0);
  int r = sd_bus_send(bus_, m, nullptr);
  sd_bus_message_unref(m);
  if (r < 0) failed_ = true;
}

void Stream::flush() {
  if (failed_) return;
  if (sd_bus_flush(bus_) < 0) failed_ = true;
  // What has arrived (the bus's own signals), without waiting for more.
  while (!failed_) {
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) failed_ = true;
    if (r <= 0) break;
  }
  if (sd_bus_is_open(bus_) <= 0) failed_ = true;
}

}  // namespace dbus
