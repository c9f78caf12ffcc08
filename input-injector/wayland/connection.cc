#include "wayland/connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace wayland {

namespace {

// The client library logs protocol errors and failed writes to standard
// error; the product prints nothing, ever.
void quiet(const char*, va_list) {}

// Sending waits when the socket is full; past this much the library's own
// buffer would be close to full.
constexpr std::size_t kFlushAt = 2048;

// How often a connect is tried again while the compositor's listen backlog
// is full.
constexpr auto kBacklogRetry = std::chrono::milliseconds(5);

// The socket the client library would connect to for WAYLAND_DISPLAY
// (a name in XDG_RUNTIME_DIR, or a path); empty where it would not connect
// by name (no runtime directory, a path too long): the library says so.
std::string socketPathByName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) name = "wayland-0";
  std::string path = name;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return "";
    path = std::string(runtime) + "/" + path;
  }
  if (path.size() >= sizeof(sockaddr_un::sun_path)) return "";
  return path;
}

}  // namespace

// The library's connect blocks while the compositor's listen backlog is
// full (a frozen compositor that earlier clients filled): the connect is
// made here, non-blocking and tried again until `bound`.
Connection::Reached Connection::reach(const backend::Deadline& bound) {
  if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed)
    return {wl_display_connect(nullptr), "", ""};
  std::string path = socketPathByName();
  if (path.empty()) return {wl_display_connect(nullptr), "", ""};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {nullptr, "", ""};
  while (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EINTR) continue;
    if (errno == EACCES || errno == EPERM) {
      // It may be there: this user is not let in.
      close(fd);
      return {nullptr, path,
              "wayland compositor " + path + " is not open to this user: connecting to its socket was refused (" +
                  std::strerror(EACCES) + "); run as the compositor's user, or let this one reach its socket"};
    }
    if (errno != EAGAIN) {
      close(fd);
      return {nullptr, "", ""};
    }
    if (bound.passed()) {
      close(fd);
      return {nullptr, path, backend::didNotAnswer("wayland compositor " + path, bound)};
    }
    std::this_thread::sleep_for(kBacklogRetry);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  wl_display* display = wl_display_connect_to_fd(fd);
  if (!display) close(fd);
  return {display, "", ""};
}

void Connection::global(void* data, wl_registry*, uint32_t name, const char* interface,
                        uint32_t version) {
  auto* self = static_cast<Connection*>(data);
  self->globals_.push_back({name, interface, version});
  for (auto& f : self->followers_) f.added(self->globals_.back());
}

void Connection::globalRemove(void* data, wl_registry*, uint32_t name) {
  auto* self = static_cast<Connection*>(data);
  std::erase_if(self->globals_, [name](const Global& g) { return g.name == name; });
  for (auto& f : self->followers_) f.removed(name);
}

const char* handedStandardStream() {
  const char* handed = std::getenv("WAYLAND_SOCKET");
  if (!handed || !*handed) return nullptr;
  char* end = nullptr;
  errno = 0;
  long fd = std::strtol(handed, &end, 10);
  if (errno || *end) return nullptr;
  static constexpr const char* kStreams[] = {"standard input", "standard output", "standard error"};
  return fd >= 0 && fd <= 2 ? kStreams[fd] : nullptr;
}

std::unique_ptr<Connection> Connection::open(const backend::Deadline& bound) {
  if (handedStandardStream()) return nullptr;
  wl_log_set_handler_client(quiet);
  std::unique_ptr<Connection> connection(new Connection);
  Reached reached = reach(bound);
  if (!reached.display && !reached.unusable.empty()) {
    // It is there and takes no one (a full backlog, a socket this user
    // may not reach): as unusable as one that accepts and never answers.
    // A connection of our own stands in for it.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    close(ends[1]);
    reached.display = wl_display_connect_to_fd(ends[0]);
    if (!reached.display) {
      close(ends[0]);
      return nullptr;
    }
    connection->display_ = reached.display;
    connection->path_ = reached.path;
    connection->failed_ = connection->silent_ = true;
    connection->unanswered_ = reached.unusable;
    return connection;
  }
  connection->display_ = reached.display;
  if (!connection->display_) return nullptr;
  static const wl_registry_listener listener = {
      .global = &Connection::global,
      .global_remove = &Connection::globalRemove,
  };
  connection->registry_ = wl_display_get_registry(connection->display_);
  wl_registry_add_listener(connection->registry_, &listener, connection.get());
  if (!connection->roundtrip(bound) && !connection->silent()) {
    // A compositor that answers its first request with a protocol error
    // refuses every client: told as such, not as no compositor at all.
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    int code = wl_display_get_protocol_error(connection->display_, &interface, &id);
    if (!interface) return nullptr;
    connection->silent_ = true;
    connection->unanswered_ = "wayland compositor " + connection->socketPath() +
                              " refused the connection with a protocol error (" + interface->name + " error " +
                              std::to_string(code) + ") before it told its globals";
  }
  return connection;
}

Connection::~Connection() {
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

std::string Connection::socketPath() const {
  if (!path_.empty()) return path_;
  sockaddr_un address{};
  socklen_t length = sizeof address;
  if (getpeername(wl_display_get_fd(display_), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path) || !address.sun_path[0])
    return "(unnamed socket)";
  return std::string(address.sun_path, strnlen(address.sun_path, sizeof address.sun_path));
}

const Global* Connection::find(std::string_view interface) const {
  for (const Global& g : globals_)
    if (g.interface == interface) return &g;
  return nullptr;
}

void* Connection::bind(const Global& global, const wl_interface* interface, uint32_t version) const {
  uint32_t at = global.version < version ? global.version : version;
  return wl_registry_bind(registry_, global.name, interface, at);
}

void Connection::follow(const void* owner, std::function<void(const Global&)> added,
                        std::function<void(uint32_t)> removed) {
  followers_.push_back({owner, std::move(added), std::move(removed)});
}

void Connection::forget(const void* owner) {
  std::erase_if(followers_, [owner](const Follower& f) { return f.owner == owner; });
}

bool Connection::failed() {
  if (!failed_ && wl_display_get_error(display_) != 0) failed_ = true;
  return failed_;
}

bool Connection::roundtrip() {
  if (failed()) return false;
  queued_ = 0;
  if (wl_display_roundtrip(display_) < 0) failed_ = true;
  return !failed();
}

bool Connection::roundtrip(const backend::Deadline& bound) {
  if (failed()) return false;
  queued_ = 0;
  // wl_display_roundtrip, with every wait on the socket bounded: the sync
  // request's callback says that the compositor has handled what came
  // before it.
  bool done = false;
  static const wl_callback_listener kDone = {
      .done = [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; },
  };
  wl_callback* callback = wl_display_sync(display_);
  wl_callback_add_listener(callback, &kDone, &done);
  int fd = wl_display_get_fd(display_);
  auto wait = [&](short events) {
    pollfd ready{fd, events, 0};
    int got;
    while ((got = poll(&ready, 1, bound.pollTimeout())) < 0 && errno == EINTR) {
    }
    if (got == 0) {
      silent_ = true;
      unanswered_ = backend::didNotAnswer("wayland compositor " + socketPath(), bound);
    }
    return got > 0;
  };
  while (!done && !failed_) {
    if (wl_display_flush(display_) < 0) {
      if (errno != EAGAIN || !wait(POLLOUT)) failed_ = true;
      continue;
    }
    if (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) failed_ = true;
      continue;
    }
    if (!wait(POLLIN)) {
      wl_display_cancel_read(display_);
      failed_ = true;
      continue;
    }
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) failed_ = true;
  }
  wl_callback_destroy(callback);
  return !failed();
}

void Connection::flush() {
  if (failed()) return;
  queued_ = 0;
  int fd = wl_display_get_fd(display_);
  while (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) {
      failed_ = true;
      return;
    }
    pollfd writable{fd, POLLOUT, 0};
    if (poll(&writable, 1, -1) < 0 && errno != EINTR) {
      failed_ = true;
      return;
    }
  }
  takeArrived();
}

void Connection::takeArrived() {
  if (failed()) return;
  int fd = wl_display_get_fd(display_);
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) {
      failed_ = true;
      return;
    }
  }
  pollfd readable{fd, POLLIN, 0};
  if (poll(&readable, 1, 0) > 0) {
    if (wl_display_read_events(display_) < 0) failed_ = true;
  } else {
    wl_display_cancel_read(display_);
  }
  if (!failed_ && wl_display_dispatch_pending(display_) < 0) failed_ = true;
}

void Connection::finish() {
  flush();
  roundtrip();
}

void Connection::queued(std::size_t bytes) {
  queued_ += bytes;
  if (queued_ >= kFlushAt) flush();
}

uint32_t milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<uint32_t>(ms);
}

}  // namespace wayland
