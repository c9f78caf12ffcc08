// The wlroots backend: every event goes to a virtual pointer or a virtual
// keyboard of the compositor's first seat. The compositor keeps held
// buttons and modifiers itself, so only the event's kind, position, button,
// keycode or wheel delta is used, as on X. The virtual keyboard and its
// keymap are made at the first key, so that a stream without keys pays
// nothing for them; the default keymap is built in, so that none is
// compiled for it at run time.
//
// Nothing here prints or ends the process: the Wayland library's logging is
// silenced, and once the connection fails (a protocol error, or the
// compositor went away) every later event is dropped.
#include "wlroots/wlroots.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "geometry/box.h"
#include "wayland/connection.h"
#include "wlroots/keyboard.h"
#include "wayland/lookup.h"
#include "wayland/output_layout.h"
#include "wayland/seat_keymap.h"
#include "wlroots/pointer.h"
#include "xkb/context.h"
#include "xkb/upload.h"
#include "virtual-keyboard-client.h"
#include "virtual-pointer-client.h"

namespace backend {

namespace {

constexpr const char* kPointerManager = "zwlr_virtual_pointer_manager_v1";
constexpr const char* kKeyboardManager = "zwp_virtual_keyboard_manager_v1";
// A device that gives the seat a kind it lacked (a first pointer or
// keyboard) is announced to every client, which only then asks for a
// wl_pointer or wl_keyboard of its own; an event sent before a client has
// asked reaches nobody there. No request tells when clients have asked, so
// the first button, wheel turn or key waits until this long after the
// announcement. A client idle in its loop asks within a millisecond.
constexpr auto kClientsAsk = std::chrono::milliseconds(100);

// What the seat tells when it is bound.
struct SeatInfo {
  uint32_t capabilities = 0;
  std::string name;
};

void onCapabilities(void* data, wl_seat*, uint32_t capabilities) {
  static_cast<SeatInfo*>(data)->capabilities = capabilities;
}
void onName(void* data, wl_seat*, const char* name) { static_cast<SeatInfo*>(data)->name = name; }
const wl_seat_listener kSeatListener = {.capabilities = onCapabilities, .name = onName};

// The seat's capabilities as they were when a sync was answered.
struct SeatBefore {
  const SeatInfo* seat;
  uint32_t capabilities = 0;
};
const wl_callback_listener kSeatBefore = {
    .done = [](void* data, wl_callback*, uint32_t) {
      auto* before = static_cast<SeatBefore*>(data);
      before->capabilities = before->seat->capabilities;
    },
};

class Wlroots final : public Backend {
 public:
  // Binds on the compositor's connection, which it takes only once it has
  // connected (keep()).
  explicit Wlroots(wayland::Connection& connection) : connection_(&connection), layout_(connection) {}

  ~Wlroots() override {
    pointer_.reset();
    keyboard_.reset();
    if (pointerManager_) zwlr_virtual_pointer_manager_v1_destroy(pointerManager_);
    if (keyboardManager_) zwp_virtual_keyboard_manager_v1_destroy(keyboardManager_);
    if (seat_ && wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION) wl_seat_release(seat_);
    else if (seat_) wl_seat_destroy(seat_);
  }

  // Binds what it needs and makes the devices, on a compositor that
  // offers them (offers()).
  Outcome start(const Deadline& bound) {
    const wayland::Global* pointers = connection_->find(kPointerManager);
    const wayland::Global* keyboards = connection_->find(kKeyboardManager);
    const wayland::Global* seat = connection_->find(wl_seat_interface.name);
    const std::string where = "wayland compositor " + connection_->socketPath();
    if (seat) bindSeat(*seat);
    pointerManager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
        connection_->bind(*pointers, &zwlr_virtual_pointer_manager_v1_interface, 2));
    keyboardManager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        connection_->bind(*keyboards, &zwp_virtual_keyboard_manager_v1_interface, 1));
    // What the seat had before the pointer: its answers to the bind come
    // before the answer to this sync, those to the pointer after it.
    SeatBefore before{&seatInfo_};
    wl_callback* marker = wl_display_sync(connection_->display());
    wl_callback_add_listener(marker, &kSeatBefore, &before);
    // Without a seat the pointer is made for none, which the protocol
    // allows: the compositor puts it on a seat of its own choosing, making
    // that seat if it has none yet (phoc 0.24 makes its seat at the first
    // input device).
    pointer_ = std::make_unique<wlroots::Pointer>(
        *connection_, layout_, zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager_, seat_));
    // One round trip for the binds and the pointer: the seat's capabilities
    // and name, the outputs' logical figures, and a compositor that refuses
    // virtual devices, which says so with a protocol error.
    bool answered = connection_->roundtrip(bound);
    wl_callback_destroy(marker);
    if (!answered) return {Outcome::refused, where + " " + refused()};
    bool announced = !(before.capabilities & WL_SEAT_CAPABILITY_POINTER);
    if (!seat_) {
      // The seat it made for the pointer, announced by now; the virtual
      // keyboard, whose seat may not be null, goes there.
      seatMade_ = true;
      if (const wayland::Global* made = connection_->find(wl_seat_interface.name)) {
        bindSeat(*made);
        if (!connection_->roundtrip(bound)) return {Outcome::refused, where + " " + refused()};
      }
    }
    if (announced) clientsAsk();
    return {Outcome::connected, describe()};
  }

  // The compositor's connection, which from now on lives as long as this.
  void keep(std::unique_ptr<wayland::Connection> connection) { owned_ = std::move(connection); }

  // Where events go, in one line.
  std::string describe() const {
    geometry::Box box = layout_.box();
    std::string text = "wayland compositor " + connection_->socketPath() + ", " + kPointerManager + " " +
                       version(kPointerManager) + ", " + kKeyboardManager + " " + version(kKeyboardManager) +
                       ", " + seatWords() + ", " + keymapWords() + ", ";
    if (box.empty()) return text + "no outputs (pointer motion goes nowhere)";
    return text + "layout " + geometry::describe(box) + " (" + std::to_string(layout_.outputs()) +
           (layout_.outputs() == 1 ? " output)" : " outputs)");
  }

  // The layout and its outputs, for the check's report.
  void figures(Attempt& attempt) const {
    attempt.units = wayland::OutputLayout::units(false);
    geometry::Box box = layout_.box();
    if (!box.empty()) attempt.layout = box;
    attempt.outputs = layout_.figures();
  }

  void flush() override { connection_->flush(); }
  void finish() override { connection_->finish(); }

  // Where the environment names a default keymap, which one a seat without
  // a keyboard takes is known only once it is compiled: for the check, never
  // at the product's start-up.
  std::string checkLine() override {
    if (!keyboard_ && !seatHasKeyboard() && !xkb::defaultIsBuiltIn()) defaultWords_ = xkb::defaultKeymap().words();
    return describe();
  }

 private:
  bool usable() override { return !connection_->failed(); }
  void move(CGPoint to) override {
    // A window learns of a seat the compositor made for the pointer only
    // now, and must bind it before it can ask for the pointer: phoc 0.24
    // tells one that asks after the first motion nothing until the pointer
    // leaves its surface and comes back. There the first move waits too.
    if (seatMade_) awaitClients();
    pointer_->move(to);
  }
  void button(uint16_t evdev, CGPoint at, bool press) override {
    awaitClients();
    pointer_->button(evdev, at, press);
  }
  void key(uint16_t evdev, bool press) override {
    // A keyboard not yet made holds no key: a release (release-all.txt's)
    // has nothing to release, and makes none. Nor is one made without a
    // seat to name.
    if ((!keyboardTried_ && !press) || !seat_) return;
    if (!keyboardTried_) makeKeyboard();
    if (!keyboard_) return;
    awaitClients();
    keyboard_->key(evdev, press);
  }

  void bindSeat(const wayland::Global& seat) {
    seat_ = static_cast<wl_seat*>(connection_->bind(seat, &wl_seat_interface, 7));
    wl_seat_add_listener(seat_, &kSeatListener, &seatInfo_);
  }

  // The seat, in words for describe().
  std::string seatWords() const {
    if (!seat_) return "no seat (the compositor made none for the virtual pointer: keys are dropped)";
    std::string name = "seat " + (seatInfo_.name.empty() ? std::string("(unnamed)") : seatInfo_.name);
    return seatMade_ ? name + " (made for the virtual pointer)" : name;
  }

  bool seatHasKeyboard() const { return seatInfo_.capabilities & WL_SEAT_CAPABILITY_KEYBOARD; }
  // Which keymap keys go with, for describe().
  std::string keymapWords() const {
    if (keyboard_) return keyboard_->keymapWords();
    return seatHasKeyboard() ? "the seat's keymap" : defaultWords_;
  }

  // The seat's keymap when it has a keyboard (one round trip) and it
  // compiles, else the default one. Tried once: without a keymap every key
  // is dropped. One more round trip, so that the compositor has set the
  // device up (and told its clients of a seat that only now has a keyboard)
  // before the key.
  void makeKeyboard() {
    keyboardTried_ = true;
    bool announced = !seatHasKeyboard();
    xkb::Upload upload;
    if (!announced) upload = xkb::seatUpload(wayland::seatKeymap(*connection_, seat_, Deadline::never()));
    if (!upload.modifiers) upload = xkb::defaultUpload();
    keyboard_ = wlroots::Keyboard::create(*connection_, keyboardManager_, seat_, std::move(upload));
    if (keyboard_ && connection_->roundtrip() && announced) clientsAsk();
  }
  void scroll(int32_t delta) override {
    if (delta != 0) awaitClients();
    pointer_->scroll(delta);
  }

  // The compositor has just told its clients of a device of a kind the
  // seat lacked.
  void clientsAsk() { clientsAsked_ = std::chrono::steady_clock::now() + kClientsAsk; }
  // Before an event that a client which has not asked yet would lose: what
  // is queued goes out, and the rest of kClientsAsk is waited out, once.
  void awaitClients() {
    if (!clientsAsked_) return;
    connection_->flush();
    std::this_thread::sleep_until(*clientsAsked_);
    clientsAsked_.reset();
  }

  std::string version(const char* interface) const {
    const wayland::Global* g = connection_->find(interface);
    return g ? std::to_string(g->version) : "?";
  }

  std::string refused() const {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    int code = wl_display_get_protocol_error(connection_->display(), &interface, &id);
    if (interface)
      return std::string("refused our virtual devices (") + interface->name + " error " +
             std::to_string(code) + "): allow this client to use " + kPointerManager + " and " +
             kKeyboardManager;
    return "went away while the devices were made";
  }

  // Null until keep(); declared first, so that it goes last.
  std::unique_ptr<wayland::Connection> owned_;
  wayland::Connection* connection_;
  wayland::OutputLayout layout_;
  // Null on a compositor that has no seat, and made none for the pointer.
  wl_seat* seat_ = nullptr;
  SeatInfo seatInfo_;
  // The compositor had no seat before the pointer.
  bool seatMade_ = false;
  zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboardManager_ = nullptr;
  // Which keymap a seat without a keyboard takes, until it has one: the
  // built-in one, or what the check found (checkLine()).
  std::string defaultWords_ = "the default keymap";
  std::unique_ptr<wlroots::Keyboard> keyboard_;
  bool keyboardTried_ = false;
  // Until when the first button, wheel turn or key waits for clients to ask
  // for a device the seat announced; none once they have had the time.
  std::optional<std::chrono::steady_clock::time_point> clientsAsked_;
  std::unique_ptr<wlroots::Pointer> pointer_;
};

// The process that listens at the compositor's socket, from the kernel's
// record of its peer; 0 where it cannot be told (another pid namespace).
pid_t listener(const wayland::Connection& connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(wl_display_get_fd(connection.display()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return 0;
  return peer.pid > 0 ? peer.pid : 0;
}

// Its program's name ("labwc").
std::string programOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Whether it is built on Mir's server library: Mir before 2.15 announces
// nothing of its own.
bool runsMir(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/libmirserver.so") != std::string::npos) return true;
  return false;
}

// Why a compositor that offers neither virtual input manager keeps them
// from this client, where that can be told, with the way to open them;
// empty where it cannot.
std::string closedWay(const wayland::Connection& connection) {
  const std::string both = std::string(kPointerManager) + " and " + kKeyboardManager;
  // Flatpak marks its sandboxes so; the compositors that take the security
  // context hide their privileged globals from what runs in one.
  if (access("/.flatpak-info", F_OK) == 0)
    return "offers no virtual pointer or keyboard to this program, which runs in a Flatpak sandbox "
           "(/.flatpak-info): sway 1.9 and later, labwc and phoc hide " + both +
           " from sandboxed clients; run it outside the sandbox (flatpak-spawn --host)";
  const pid_t pid = listener(connection);
  if (connection.find("mir_shell_v1") || (pid && runsMir(pid)))
    return "is Mir, which offers the virtual pointer and keyboard only when started with "
           "--add-wayland-extensions=" + std::string(kPointerManager) + ":" + kKeyboardManager +
           " (or MIR_SERVER_ADD_WAYLAND_EXTENSIONS in its environment)";
  if (pid && programOf(pid) == "labwc")
    return "is labwc, which offers the virtual pointer and keyboard only to the clients its "
           "<privilegedInterfaces> allows: add <allow>" + std::string(kPointerManager) + "</allow> and <allow>" +
           kKeyboardManager + "</allow> to that block of its rc.xml";
  return "";
}

// Whether the compositor offers what the backend needs, before anything is
// bound: one without either virtual input manager is not a wlroots
// compositor. Connected, with no line, when it does; a seat it need not
// have yet.
Outcome offers(const wayland::Connection& connection) {
  bool pointers = connection.find(kPointerManager), keyboards = connection.find(kKeyboardManager);
  if (!pointers && !keyboards) {
    if (std::string closed = closedWay(connection); !closed.empty())
      return {Outcome::refused, "wayland compositor " + connection.socketPath() + " " + closed};
    return {Outcome::foreign, std::string(kPointerManager) + " and " + kKeyboardManager +
                                  " (wlroots compositors: sway, Hyprland, river, Wayfire, labwc)"};
  }
  const std::string where = "wayland compositor " + connection.socketPath();
  if (!pointers || !keyboards)
    return {Outcome::refused, where + " offers no " + (pointers ? kKeyboardManager : kPointerManager) +
                                  ": use a wlroots compositor (sway, Hyprland, river, Wayfire, labwc), whose "
                                  "virtual input protocols it needs"};
  return {Outcome::connected, ""};
}

}  // namespace

Attempt connectWlroots(std::unique_ptr<wayland::Connection>& compositor, const Deadline& bound) {
  Attempt attempt = wayland::reach(compositor, "wlroots");
  if (!compositor) return attempt;
  attempt.outcome = offers(*compositor);
  if (attempt.outcome.kind != Outcome::connected) return attempt;
  auto wlroots = std::make_unique<Wlroots>(*compositor);
  attempt.outcome = wlroots->start(bound);
  if (attempt.outcome.kind != Outcome::connected) return attempt;
  wlroots->figures(attempt);
  wlroots->keep(std::move(compositor));
  attempt.backend = std::move(wlroots);
  return attempt;
}

}  // namespace backend
