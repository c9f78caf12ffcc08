// EIS through libei. libei writes every event to the socket at once, and
// keeps in memory what the socket does not take; so each line waits until
// the socket has room again, and a stalled mutter holds up the input rather
// than a growing queue, as on the bus.
#include "ei/sender.h"

#include <fcntl.h>
#include <libei.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "core/wheel_units.h"
#include "backend/sized_file.h"
#include "ei/pace.h"
#include "xkb/context.h"

namespace eis {

namespace {

using Clock = std::chrono::steady_clock;

// How long the end of the input waits for mutter's answer to its ping.
constexpr auto kPongPatience = std::chrono::seconds(2);
// How long an event waits for the device that mutter took away to come
// back: it replaces the pointer when the monitors change, the keyboard when
// the keymap does, at once.
constexpr auto kReplacement = std::chrono::seconds(1);

// libei logs to standard error unless told otherwise.
void silent(ei*, ei_log_priority, const char*, ei_log_context*) {}

// Milliseconds left until `deadline`, as poll() takes them: -1 for none.
int millisecondsUntil(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

class Libei final : public Sender {
 public:
  Libei(ei* context, int socket, bool anyRegions) : ei_(context), socket_(socket), anyRegions_(anyRegions) {}
  ~Libei() override {
    if (pointer_) ei_device_unref(pointer_);
    if (keyboard_) ei_device_unref(keyboard_);
    if (seat_) ei_seat_unref(seat_);
    // libei faults when it disconnects a context whose handshake never
    // ended (a peer that closed at once or never spoke): such a context is
    // left as it is, its socket shut so that the peer sees the end.
    if (connected_) ei_unref(ei_);
    else shutdown(socket_, SHUT_RDWR);
    close(socket_);
    if (keymapFd_ >= 0) close(keymapFd_);
  }
  Libei(const Libei&) = delete;
  Libei& operator=(const Libei&) = delete;

  // Waits until both devices can be used, or the deadline.
  bool settle(const std::vector<std::string>& mappingIds, Clock::time_point deadline, std::string& why) {
    dispatch();
    if (dispatchUntil(deadline, [&] { return ready(mappingIds); })) return true;
    why = failed_ ? "the EIS server closed the connection"
                  : "the EIS server offered no pointer and keyboard in time";
    return false;
  }

  const std::vector<Region>& regions() const override { return regions_; }

  std::string layout() override {
    if (keymapFd_ < 0 || keymapSize_ == 0) return "";
    // Read, not mapped: mutter's file may hold less than it says.
    std::optional<std::string> text = backend::readSizedFile(keymapFd_, keymapSize_);
    if (!text) return "";
    std::string name;
    xkb::Context context = xkb::silentContext();
    if (context) {
      xkb::Keymap keymap(xkb_keymap_new_from_buffer(context.get(), text->data(), strnlen(text->data(), text->size()),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
      const char* layout = keymap ? xkb_keymap_layout_get_name(keymap.get(), 0) : nullptr;
      if (layout) name = layout;
    }
    return name;
  }

  void motion(double x, double y) override {
    if (!live(pointerLive_)) return;
    ei_device_pointer_motion_absolute(pointer_, x, y);
    pointerFrame_ = true;
  }

  void button(uint16_t evdev, bool pressed) override {
    if (!live(pointerLive_)) return;
    ei_device_button_button(pointer_, evdev, pressed);
    pointerFrame_ = true;
  }

  // In evdev's high resolution units; mutter takes whole clicks only.
  void wheel(int64_t clicks) override { wheelHiRes(clicks * injector::wheel::kHiResPerClick); }

  void wheelHiRes(int64_t units) override {
    if (units == 0 || !live(pointerLive_)) return;
    ei_device_scroll_discrete(pointer_, 0, static_cast<int32_t>(units));
    pointerFrame_ = true;
  }

  void key(uint16_t evdev, bool pressed) override {
    if (!live(keyboardLive_)) return;
    ei_device_keyboard_key(keyboard_, evdev, pressed);
    keyboardFrame_ = true;
  }

  void end() override {
    if (failed_) return;
    uint64_t now = ei_now(ei_);
    if (pointerFrame_ && pointerLive_) ei_device_frame(pointer_, now);
    if (keyboardFrame_ && keyboardLive_) ei_device_frame(keyboard_, now);
    if (pointerFrame_ || keyboardFrame_) unanswered_ = sentSincePing_ = true;
    pointerFrame_ = keyboardFrame_ = false;
    room();
    if (paced_ && pace_.due(Clock::now())) {
      // Waited for as long as the socket stays open, as on the bus.
      sendPing();
      awaitPong(Clock::time_point::max());
      std::this_thread::sleep_for(kBreak);
    }
  }

  void setPaced(bool paced) override { paced_ = paced; }

  void poll() override {
    pollfd fd{ei_get_fd(ei_), POLLIN, 0};
    if (!failed_ && ::poll(&fd, 1, 0) > 0) dispatch();
  }

  void finish() override {
    auto deadline = Clock::now() + kPongPatience;
    awaitPong(deadline);
    if (!unanswered_) return;
    sendPing();
    awaitPong(deadline);
  }

  bool failed() const override { return failed_; }

  // Whether the other end of the socket has closed or failed.
  bool peerGone() const {
    pollfd fd{socket_, POLLRDHUP, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
  }

 private:
  void sendPing() {
    if (failed_ || ping_) return;
    ping_ = ei_new_ping(ei_);
    if (ping_) ei_ping(ping_);
    sentSincePing_ = false;
  }

  // Waits until mutter has answered the ping in flight, if any, or the
  // deadline.
  void awaitPong(Clock::time_point deadline) {
    dispatchUntil(deadline, [&] { return !ping_; });
    if (ping_) ei_ping_unref(ping_);
    ping_ = nullptr;
  }

  // Whether the device is there to take an event; once after mutter took
  // one away, waits a while for the next.
  bool live(const bool& device) {
    if (device || failed_ || !replacing_) return device;
    replacing_ = false;
    return dispatchUntil(Clock::now() + kReplacement, [&] { return device; });
  }

  // Handles what mutter sends until `done`, the deadline or a closed
  // connection; whether `done` came.
  template <typename Done>
  bool dispatchUntil(Clock::time_point deadline, Done done) {
    while (!failed_ && !done()) {
      pollfd fd{ei_get_fd(ei_), POLLIN, 0};
      int wait = millisecondsUntil(deadline);
      int r = wait == 0 ? 0 : ::poll(&fd, 1, wait);
      if (r == 0 || (r < 0 && errno != EINTR)) return false;
      if (r > 0) dispatch();
    }
    return !failed_;
  }

  bool ready(const std::vector<std::string>& mappingIds) const {
    if (!keyboardLive_) return false;
    // Without a monitor mutter offers no absolute pointer.
    if (mappingIds.empty()) return !anyRegions_ || (pointerLive_ && !regions_.empty());
    return pointerLive_ && std::ranges::all_of(mappingIds, [&](const std::string& id) {
      return std::ranges::any_of(regions_, [&](const Region& r) { return r.mappingId == id; });
    });
  }

  // Waits until the socket takes more, handling what mutter sends
  // meanwhile (libei writes out what it kept back as it dispatches).
  void room() {
    int wait = 0;
    while (!failed_) {
      pollfd fds[2] = {{socket_, POLLOUT, 0}, {ei_get_fd(ei_), POLLIN, 0}};
      int r = ::poll(fds, 2, wait);
      if (r < 0) {
        if (errno == EINTR) continue;
        failed_ = true;
        return;
      }
      bool busy = fds[1].revents & POLLIN;
      if (busy) dispatch();
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        // The socket is closed: libei says so as it dispatches, and
        // nothing more can go out in any case.
        failed_ = true;
        return;
      }
      if ((fds[0].revents & POLLOUT) && !busy) return;
      wait = -1;
    }
  }

  void dispatch() {
    // A peer that hangs up before the handshake ends never ends it, and
    // libei would fault on the disconnect: it is not asked to read more.
    if (!connected_ && peerGone()) {
      failed_ = true;
      return;
    }
    ei_dispatch(ei_);
    while (ei_event* event = ei_get_event(ei_)) {
      handle(event);
      ei_event_unref(event);
    }
  }

  void handle(ei_event* event) {
    switch (ei_event_get_type(event)) {
      case EI_EVENT_CONNECT:
        connected_ = true;
        break;
      case EI_EVENT_DISCONNECT:
        failed_ = true;
        pointerLive_ = keyboardLive_ = false;
        break;
      case EI_EVENT_SEAT_ADDED:
        if (!seat_) {
          seat_ = ei_seat_ref(ei_event_get_seat(event));
          ei_seat_bind_capabilities(seat_, EI_DEVICE_CAP_POINTER_ABSOLUTE, EI_DEVICE_CAP_BUTTON,
                                    EI_DEVICE_CAP_SCROLL, EI_DEVICE_CAP_KEYBOARD, nullptr);
        }
        break;
      case EI_EVENT_DEVICE_ADDED:
        take(ei_event_get_device(event));
        break;
      case EI_EVENT_DEVICE_REMOVED:
        drop(ei_event_get_device(event));
        break;
      case EI_EVENT_DEVICE_RESUMED: {
        ei_device* device = ei_event_get_device(event);
        if (device == pointer_ || device == keyboard_) {
          ei_device_start_emulating(device, ++sequence_);
          (device == pointer_ ? pointerLive_ : keyboardLive_) = true;
        }
        break;
      }
      case EI_EVENT_DEVICE_PAUSED: {
        // What is sent meanwhile is dropped, by libei as by mutter.
        ei_device* device = ei_event_get_device(event);
        if (device == pointer_) pointerLive_ = false;
        if (device == keyboard_) keyboardLive_ = false;
        break;
      }
      case EI_EVENT_PONG:
        if (ping_ && ei_event_pong_get_ping(event) == ping_) {
          ei_ping_unref(ping_);
          ping_ = nullptr;
          if (!sentSincePing_) unanswered_ = false;
        }
        break;
      default:
        break;
    }
  }

  // A device of the kind that is missing, with what it tells.
  void take(ei_device* device) {
    if (!pointer_ && ei_device_has_capability(device, EI_DEVICE_CAP_POINTER_ABSOLUTE) &&
        ei_device_has_capability(device, EI_DEVICE_CAP_BUTTON)) {
      pointer_ = ei_device_ref(device);
      regions_.clear();
      for (std::size_t i = 0; ei_region* r = ei_device_get_region(device, i); ++i) {
        const char* id = ei_region_get_mapping_id(r);
        regions_.push_back({id ? id : "",
                            {ei_region_get_x(r), ei_region_get_y(r), ei_region_get_width(r), ei_region_get_height(r)},
                            ei_region_get_physical_scale(r)});
      }
    } else if (!keyboard_ && ei_device_has_capability(device, EI_DEVICE_CAP_KEYBOARD)) {
      keyboard_ = ei_device_ref(device);
      ei_keymap* keymap = ei_device_keyboard_get_keymap(device);
      if (keymap && ei_keymap_get_type(keymap) == EI_KEYMAP_TYPE_XKB) {
        keymapFd_ = fcntl(ei_keymap_get_fd(keymap), F_DUPFD_CLOEXEC, 0);
        keymapSize_ = ei_keymap_get_size(keymap);
      }
    }
  }

  // mutter takes a device away when its monitors change, and offers
  // another in its place.
  void drop(ei_device* device) {
    if (device == pointer_ || device == keyboard_) replacing_ = true;
    if (device == pointer_) {
      ei_device_unref(pointer_);
      pointer_ = nullptr;
      pointerLive_ = false;
    } else if (device == keyboard_) {
      ei_device_unref(keyboard_);
      keyboard_ = nullptr;
      keyboardLive_ = false;
      if (keymapFd_ >= 0) close(keymapFd_);
      keymapFd_ = -1;
    }
  }

  ei* ei_;
  // The socket libei speaks on, a copy of its own, to see when it has
  // room.
  int socket_;
  ei_seat* seat_ = nullptr;
  ei_device* pointer_ = nullptr;
  ei_device* keyboard_ = nullptr;
  bool pointerLive_ = false;
  bool keyboardLive_ = false;
  // A device was taken away, and no event has waited for another yet.
  bool replacing_ = false;
  // Whether this line sent an event on the device, which its frame ends.
  bool pointerFrame_ = false;
  bool keyboardFrame_ = false;
  uint32_t sequence_ = 0;
  std::vector<Region> regions_;
  int keymapFd_ = -1;
  std::size_t keymapSize_ = 0;
  // The ping in flight: none once mutter answered it.
  struct ei_ping* ping_ = nullptr;
  // Whether events went out that no answered ping followed; and whether
  // any went out after the ping in flight.
  bool unanswered_ = false;
  bool sentSincePing_ = false;
  Pace pace_;
  bool paced_ = true;
  bool failed_ = false;
  // The handshake ended (libei told of the connection).
  bool connected_ = false;
  // The pointer is waited for with any regions, not the streams' (open()).
  bool anyRegions_;
};

}  // namespace

bool Sender::built() { return true; }

backend::Opened<Sender> Sender::open(int fd, const std::vector<std::string>& mappingIds, const backend::Deadline& bound,
                                     bool anyRegions) {
  using backend::Outcome;
  using Opened = backend::Opened<Sender>;
  int socket = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  ei* context = ei_new_sender(nullptr);
  if (!context || socket < 0) {
    if (context) ei_unref(context);
    if (socket >= 0) close(socket);
    close(fd);
    return Opened::failed(Outcome::refused, "libei could not start");
  }
  ei_log_set_handler(context, silent);
  ei_configure_name(context, "input-injector");
  auto eis = std::make_unique<Libei>(context, socket, anyRegions);
  // A socket whose peer has already gone is not handed to libei, which
  // would fault on the disconnect.
  if (eis->peerGone()) {
    close(fd);
    return Opened::failed(Outcome::refused, "the EIS server closed the connection");
  }
  // libei owns the socket from here, even when it fails.
  if (int r = ei_setup_backend_fd(context, fd); r < 0)
    return Opened::failed(Outcome::refused, std::string("libei refused the EIS socket: ") + std::strerror(-r));
  std::string why;
  if (!eis->settle(mappingIds, bound.end(), why)) return Opened::failed(Outcome::refused, why);
  return {std::move(eis), {Outcome::connected, ""}};
}

}  // namespace eis
