// The connection is made on the socket that reached the server, with the
// cookie found as the X library finds it (the peer's family and address,
// the local host's name for a local socket), so the server sees one
// client from the first byte to the last. libxcb's setup waits for the
// server without a bound, and so do its replies: a timer shuts the socket
// at the deadline, which ends every such wait with the connection failed.
// A cookie of XDM-AUTHORIZATION-1, whose answer is worked out from the
// time and the address, is left to the library's own connect.
#include "xconnect/connection.h"

#include <X11/Xauth.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "xconnect/answers.h"
#include "xconnect/refusal.h"

namespace xconnect {

namespace {

// The socket the deadline shuts, and whether it came: the signal's
// handler has nowhere else to find them.
volatile sig_atomic_t watchedFd = -1;
volatile sig_atomic_t deadlineCame = 0;

void atDeadline(int) {
  int fd = watchedFd;
  if (fd < 0) return;
  shutdown(fd, SHUT_RDWR);
  deadlineCame = 1;
}

// While it lives, the socket is shut at the deadline: SIGALRM, unblocked
// even where the host blocked it, from a timer set to what is left. What
// it replaced (the handler, the mask, a timer a host left running across
// exec) is put back at its end.
class Watch {
 public:
  Watch(int fd, const backend::Deadline& bound) {
    if (bound.unbounded()) return;
    armed_ = true;
    watchedFd = fd;
    deadlineCame = 0;
    struct sigaction action {};
    action.sa_handler = atDeadline;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &action_);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, &mask_);
    auto left = std::chrono::ceil<std::chrono::microseconds>(bound.end() - backend::Deadline::Clock::now()).count();
    if (left <= 0) {
      atDeadline(0);
      return;
    }
    itimerval timer{};
    timer.it_value = {static_cast<time_t>(left / 1'000'000), static_cast<suseconds_t>(left % 1'000'000)};
    setitimer(ITIMER_REAL, &timer, &timer_);
  }

  ~Watch() { end(); }

  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Ends the watch; true when the deadline had come, and the socket was
  // shut. Asked only once the timer is stopped, so that a deadline cannot
  // shut a connection that was taken for answered.
  bool end() {
    if (!armed_) return fired_;
    armed_ = false;
    itimerval stopped{};
    setitimer(ITIMER_REAL, &stopped, nullptr);
    watchedFd = -1;
    fired_ = deadlineCame;
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
    sigaction(SIGALRM, &action_, nullptr);
    if (timer_.it_value.tv_sec || timer_.it_value.tv_usec) setitimer(ITIMER_REAL, &timer_, nullptr);
    return fired_;
  }

 private:
  bool armed_ = false;
  bool fired_ = false;
  struct sigaction action_ {};
  sigset_t mask_{};
  itimerval timer_{};
};

// The authority names sent, best first.
const char* const kMagicCookie = "MIT-MAGIC-COOKIE-1";
const char* const kXdmAuthorization = "XDM-AUTHORIZATION-1";

struct CookieFreer {
  void operator()(Xauth* cookie) const { XauDisposeAuth(cookie); }
};
using Cookie = std::unique_ptr<Xauth, CookieFreer>;

// The authority file's best entry for display `number` at the peer of
// `fd`: a peer on this machine (a local socket, a loopback address) is
// named by the host's name, any other by its address.
Cookie cookieFor(int fd, int number) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return nullptr;
  unsigned family = FamilyLocal;
  const char* address = nullptr;
  unsigned size = 0;
  if (peer.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
    address = reinterpret_cast<const char*>(&in->sin_addr);
    size = 4;
  } else if (peer.ss_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(&peer);
    address = reinterpret_cast<const char*>(&in->sin6_addr);
    size = 16;
    if (IN6_IS_ADDR_V4MAPPED(&in->sin6_addr)) {
      address += 12;
      size = 4;
    } else if (!IN6_IS_ADDR_LOOPBACK(&in->sin6_addr)) {
      family = XCB_FAMILY_INTERNET_6;
    }
  } else if (peer.ss_family != AF_UNIX) {
    return nullptr;
  }
  if (size == 4 && static_cast<unsigned char>(address[0]) != 127) family = XCB_FAMILY_INTERNET;
  char host[256] = "";
  if (family == FamilyLocal) {
    gethostname(host, sizeof host - 1);
    address = host;
    size = static_cast<unsigned>(std::strlen(host));
  }
  std::string display = std::to_string(number);
  char* names[] = {const_cast<char*>(kMagicCookie), const_cast<char*>(kXdmAuthorization)};
  const int lengths[] = {static_cast<int>(std::strlen(kMagicCookie)), static_cast<int>(std::strlen(kXdmAuthorization))};
  return Cookie(XauGetBestAuthByAddr(family, size, address, static_cast<unsigned>(display.size()), display.c_str(),
                                     2, names, lengths));
}

bool named(const Xauth& cookie, const char* name) {
  return cookie.name_length == std::strlen(name) && std::memcmp(cookie.name, name, cookie.name_length) == 0;
}

std::string noServer(const std::string& display) {
  return "no X server answers at display " + display + ": check that DISPLAY names a running server (such as :0)";
}

// Why `display` cannot be served on screen `number` of `count`: the
// server is named without the screen (":77" for ":77.3").
std::string noScreen(const std::string& display, int number, int count) {
  std::size_t colon = display.rfind(':'), dot = display.rfind('.');
  std::string server = colon != std::string::npos && dot != std::string::npos && dot > colon
                           ? display.substr(0, dot)
                           : display;
  if (count <= 0) return "X display " + server + " has no screens: it serves no display to post to";
  std::string first = server + ".0", last = server + "." + std::to_string(count - 1);
  return "X display " + server + " has no screen " + std::to_string(number) + ": set DISPLAY to " +
         (count == 1 ? "its one screen, " + first : "one of its screens, " + first + " to " + last);
}

}  // namespace

backend::Opened<Connection> open(const std::string& display, const backend::Deadline& bound,
                                 const std::function<void(xcb_connection_t*)>& ask) {
  using Result = backend::Opened<Connection>;
  Reached reached = reach(display, bound);
  if (!reached.unanswered.empty()) return Result::failed(backend::Outcome::refused, reached.unanswered);
  Cookie cookie;
  if (reached.fd >= 0) {
    cookie = cookieFor(reached.fd, reached.number);
    if (cookie && named(*cookie, kXdmAuthorization)) {
      close(reached.fd);
      reached.fd = -1;
      reached.library = true;
      reached.unanswered = askInChild(display, bound);
      if (!reached.unanswered.empty()) return Result::failed(backend::Outcome::refused, reached.unanswered);
    }
  }
  if (reached.fd < 0 && !reached.library) return Result::failed(backend::Outcome::absent, noServer(display));
  auto made = std::make_unique<Connection>();
  made->screenNumber = reached.screen;
  std::string reason;
  bool late = false;
  if (reached.library) {
    reason = openCapturing([&] { made->xcb = xcb_connect(display.c_str(), &made->screenNumber); });
    Watch watch(xcb_get_file_descriptor(made->xcb), bound);
    if (!xcb_connection_has_error(made->xcb)) ask(made->xcb);
    late = watch.end();
  } else {
    xcb_auth_info_t auth{};
    if (cookie) auth = {cookie->name_length, cookie->name, cookie->data_length, cookie->data};
    Watch watch(reached.fd, bound);
    // libxcb owns the socket from here, whatever happens.
    reason = openCapturing([&] { made->xcb = xcb_connect_to_fd(reached.fd, cookie ? &auth : nullptr); });
    if (!xcb_connection_has_error(made->xcb)) ask(made->xcb);
    late = watch.end();
  }
  if (late) return Result::failed(backend::Outcome::refused, backend::didNotAnswer("X display " + display, bound));
  if (xcb_connection_has_error(made->xcb))
    return reason.empty() ? Result::failed(backend::Outcome::absent, noServer(display))
                          : Result::failed(backend::Outcome::refused, refusedLine(display, reason));
  const xcb_setup_t* setup = xcb_get_setup(made->xcb);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (made->screenNumber < 0 || made->screenNumber >= screens.rem)
    return Result::failed(backend::Outcome::refused, noScreen(display, made->screenNumber, screens.rem));
  for (int i = 0; i < made->screenNumber; ++i) xcb_screen_next(&screens);
  made->screen = screens.data;
  return {std::move(made), {backend::Outcome::connected, ""}};
}

}  // namespace xconnect
