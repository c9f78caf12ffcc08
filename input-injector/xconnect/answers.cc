// The server is reached where the X library would reach it, for the usual
// forms of DISPLAY (":1", ":1.0", "unix:1", "host:1"): the abstract socket,
// then the socket file, then TCP, each connect and a host name's lookup
// ended at the deadline. Any other form (a protocol or a path before the
// display) is asked with the library's own connect and round trip, in a
// child process ended at the deadline: exact, but a fork costs more than a
// start-up on X. A thread could not be abandoned cleanly (the library would
// write a late refusal to our standard error).
#include "xconnect/answers.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace xconnect {

namespace {

// Display N's TCP port.
constexpr int kTcpBase = 6000;
// How often a connect is tried again while the listen backlog is full.
constexpr auto kBacklogRetry = std::chrono::milliseconds(5);

// What waiting gave: an answer (or the end of the connection), the
// deadline, or a failure that says nothing of the server.
enum class Waited { answered, deadline, failed };

Waited waitFor(int fd, short events, const backend::Deadline& bound) {
  pollfd ready{fd, events, 0};
  int got;
  while ((got = poll(&ready, 1, bound.pollTimeout())) < 0 && errno == EINTR) {
  }
  if (got == 0) return Waited::deadline;
  return got > 0 ? Waited::answered : Waited::failed;
}

// A non-blocking socket connected to the address by `bound`; -1 when it
// cannot be (nothing listens: the library's own connect says so at once),
// and `late` set when the connect itself ran out of time.
int connectTo(int family, const sockaddr* address, socklen_t length, const backend::Deadline& bound, bool& late) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int made;
  // A local socket whose listen backlog is full refuses with EAGAIN (a
  // frozen server that earlier clients filled): it is there, and is
  // tried again until the deadline.
  while ((made = connect(fd, address, length)) != 0 && (errno == EINTR || (errno == EAGAIN && !bound.passed())))
    if (errno == EAGAIN) std::this_thread::sleep_for(kBacklogRetry);
  if (made == 0) return fd;
  if (errno == EAGAIN) late = true;
  if (errno == EINPROGRESS) {
    Waited waited = waitFor(fd, POLLOUT, bound);
    int error = 0;
    socklen_t size = sizeof error;
    if (waited == Waited::answered && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
      return fd;
    late = waited == Waited::deadline;
  }
  close(fd);
  return -1;
}

int connectLocal(int number, bool abstract, const backend::Deadline& bound, bool& late) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  std::size_t at = abstract ? 1 : 0;
  std::memcpy(address.sun_path + at, path.data(), path.size());
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
  return connectTo(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length, bound, late);
}

// The addresses of `host`, looked up by `bound`: the system's resolver
// waits on a silent name server for as long as it is configured to. Null
// when it has none; `late` set when the lookup ran out of time (its
// request is then left to the resolver, which owns it until it ends).
addrinfo* lookUp(const std::string& host, const std::string& port, const backend::Deadline& bound, bool& late) {
  struct Request {
    addrinfo hints{};
    std::string host, port;
    gaicb request{};
  };
  auto* r = new Request;
  r->hints.ai_family = AF_UNSPEC;
  r->hints.ai_socktype = SOCK_STREAM;
  r->host = host;
  r->port = port;
  r->request.ar_name = r->host.c_str();
  r->request.ar_service = r->port.c_str();
  r->request.ar_request = &r->hints;
  gaicb* list[] = {&r->request};
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
    delete r;
    return nullptr;
  }
  for (;;) {
    int state = gai_error(&r->request);
    if (state != EAI_INPROGRESS) {
      addrinfo* found = state == 0 ? r->request.ar_result : nullptr;
      delete r;
      return found;
    }
    if (bound.passed()) break;
    timespec left{};
    if (!bound.unbounded()) {
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(bound.end() - backend::Deadline::Clock::now());
      if (ns.count() < 0) ns = {};
      left = {static_cast<time_t>(ns.count() / 1'000'000'000), static_cast<long>(ns.count() % 1'000'000'000)};
    }
    const gaicb* waiting[] = {&r->request};
    gai_suspend(waiting, 1, bound.unbounded() ? nullptr : &left);
  }
  // Still in progress: a cancelled request is freed here, one that runs on
  // is the resolver's until it ends, and is left to it.
  if (gai_cancel(&r->request) == EAI_CANCELED) delete r;
  late = true;
  return nullptr;
}

// A TCP connection to display `number` on `host`; X's requests are small
// and each must go at once, so Nagle's delay is off, as the library's own
// connect sets it.
int connectTcp(const std::string& host, int number, const backend::Deadline& bound, bool& late,
               bool& unresolved) {
  std::string port = std::to_string(kTcpBase + number);
  addrinfo* found = lookUp(host.empty() ? "localhost" : host, port, bound, unresolved);
  if (!found) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0 && !late; a = a->ai_next)
    fd = connectTo(a->ai_family, a->ai_addr, a->ai_addrlen, bound, late);
  int on = 1;
  if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  freeaddrinfo(found);
  return fd;
}

// The library's connect and one round trip in a child, ended at the
// deadline; `failed` set when no child could be made.
bool silentInChild(const std::string& display, const backend::Deadline& bound, int& failed) {
  int ended[2];
  if (pipe2(ended, O_CLOEXEC) != 0) {
    failed = errno;
    return false;
  }
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    // It ends with the program, whatever signal ends that: it would hold
    // the host's pipes open.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    // Holds ended[1] until it ends: its end is the answer. Its refusal,
    // if any, goes nowhere; the caller's own connect reads it again.
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3 && null >= 0; ++fd) dup2(null, fd);
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (!xcb_connection_has_error(connection))
      std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    _exit(0);
  }
  failed = child < 0 ? errno : 0;
  close(ended[1]);
  if (child < 0) {
    close(ended[0]);
    return false;
  }
  bool silent = waitFor(ended[0], POLLIN, bound) == Waited::deadline;
  close(ended[0]);
  if (silent) kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return silent;
}

// The largest authority file read: a real one holds a few cookies.
constexpr off_t kAuthorityMost = 1 << 20;

// Why the authority file the library would read cannot be read in a
// bound: not a regular file (a device, a pipe) or far too large; empty
// when it can, or there is none.
std::string badAuthority() {
  std::string path;
  if (const char* named = std::getenv("XAUTHORITY"); named && *named) path = named;
  else if (const char* home = std::getenv("HOME"); home && *home) path = std::string(home) + "/.Xauthority";
  struct stat file {};
  if (path.empty() || stat(path.c_str(), &file) != 0) return "";
  if (S_ISREG(file.st_mode) && file.st_size <= kAuthorityMost) return "";
  return "the X authority file " + path + " is not a regular file of at most 1 MiB: XAUTHORITY must name the "
         "file that holds the display's cookie";
}

}  // namespace

std::string askInChild(const std::string& display, const backend::Deadline& bound) {
  int failed = 0;
  if (silentInChild(display, bound, failed)) return backend::didNotAnswer("X display " + display, bound);
  if (failed)
    return "X display " + display + " could not be asked in a bound: no process for it (" + std::strerror(failed) +
           ")";
  return "";
}

Reached reach(const std::string& display, const backend::Deadline& bound) {
  Reached reached{badAuthority()};
  if (!reached.unanswered.empty()) return reached;
  const std::string server = "X display " + display;
  if (display.find('/') != std::string::npos) {
    reached.unanswered = askInChild(display, bound);
    reached.library = true;
    return reached;
  }
  char* parsed = nullptr;
  if (!xcb_parse_display(display.c_str(), &parsed, &reached.number, &reached.screen)) return reached;
  std::string host = parsed;
  std::free(parsed);
  bool late = false, unresolved = false;
  int fd = -1;
  if (host.empty() || host == "unix") {
    fd = connectLocal(reached.number, true, bound, late);
    if (fd < 0 && !late) fd = connectLocal(reached.number, false, bound, late);
  }
  if (fd < 0 && !late && host != "unix") fd = connectTcp(host, reached.number, bound, late, unresolved);
  if (unresolved) {
    reached.unanswered = "the host name of " + server + " was not found within " + bound.length() +
                         ": its name server does not answer";
  } else if (fd < 0 && late) {
    reached.unanswered = backend::didNotAnswer(server, bound);
  }
  reached.fd = fd;
  return reached;
}

}  // namespace xconnect
