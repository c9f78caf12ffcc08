// The probe asks the server before the X library does, and gives up at the
// deadline. For the usual forms of DISPLAY (":1", ":1.0", "unix:1",
// "host:1") it connects where the library would (the abstract socket, then
// the socket file, then TCP) and sends a setup request of protocol version
// 0, which a live server answers at once with a refusal and no work; any
// answer, even the connection closed, counts. A listener that answers it
// otherwise than an X server does (with an acceptance) is then asked one
// round trip on a connection of the library's own (with its authorization),
// read without blocking, for one that answers setups and nothing after. Any other form (a protocol or a path before the
// display) is probed with the library's own connect and round trip, in a
// child process ended at the deadline: exact, but a fork costs more than a
// start-up on X. A thread could not be abandoned cleanly (the library would
// write a late refusal to our standard error).
#include "xconnect/answers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "xconnect/refusal.h"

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

// The numeric form of an address, for DISPLAY: IPv4 only, which every X
// library reads alike; empty otherwise.
std::string numeric(const addrinfo& a) {
  if (a.ai_family != AF_INET) return "";
  char text[INET_ADDRSTRLEN];
  const auto* in = reinterpret_cast<const sockaddr_in*>(a.ai_addr);
  return inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? text : "";
}

// `address` set to the numeric form of the address connected to, where
// it has one.
int connectTcp(const std::string& host, int number, const backend::Deadline& bound, bool& late,
               bool& unresolved, std::string& address) {
  std::string port = std::to_string(kTcpBase + number);
  addrinfo* found = lookUp(host.empty() ? "localhost" : host, port, bound, unresolved);
  if (!found) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0 && !late; a = a->ai_next) {
    fd = connectTo(a->ai_family, a->ai_addr, a->ai_addrlen, bound, late);
    if (fd >= 0) address = numeric(*a);
  }
  freeaddrinfo(found);
  return fd;
}

// What the server on this connection gave the setup request of protocol
// 0.0: nothing by the deadline, the refusal an X server gives it, or
// anything else (an acceptance, the connection closed).
enum class Setup { silent, refused, other };

Setup askSetup(int fd, const backend::Deadline& bound) {
  // Byte order, unused, protocol 0.0, no authorization, unused.
  const unsigned char request[12] = {'l', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Setup answer = Setup::other;
  if (send(fd, request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request)) {
    if (waitFor(fd, POLLIN, bound) == Waited::deadline) {
      answer = Setup::silent;
    } else {
      // "Failed" is a zero byte.
      unsigned char first = 1;
      if (recv(fd, &first, 1, MSG_DONTWAIT) == 1 && first == 0) answer = Setup::refused;
    }
  }
  close(fd);
  return answer;
}

// A connection of the library's own asked one round trip, by the
// deadline; what it writes is read without blocking. True too when the
// library's connect fails: the caller's own connect reads why again.
bool answersRoundTrip(const std::string& display, const backend::Deadline& bound) {
  // A refusal libxcb would write to standard error: the caller's own
  // connect reads it again.
  xcb_connection_t* connection = nullptr;
  openCapturing([&] { connection = xcb_connect(display.c_str(), nullptr); });
  bool answered = true;
  if (!xcb_connection_has_error(connection)) {
    unsigned int request = xcb_get_input_focus(connection).sequence;
    xcb_flush(connection);
    answered = false;
    for (;;) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (xcb_poll_for_reply(connection, request, &reply, &error) || xcb_connection_has_error(connection)) {
        std::free(reply);
        std::free(error);
        answered = true;
        break;
      }
      if (waitFor(xcb_get_file_descriptor(connection), POLLIN, bound) != Waited::answered) break;
    }
  }
  xcb_disconnect(connection);
  return answered;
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

Probe probe(const std::string& display, const backend::Deadline& bound) {
  Probe probe{badAuthority(), display};
  if (!probe.unanswered.empty()) return probe;
  const std::string server = "X display " + display;
  if (display.find('/') != std::string::npos) {
    int failed = 0;
    if (silentInChild(display, bound, failed)) probe.unanswered = backend::didNotAnswer(server, bound);
    else if (failed)
      probe.unanswered = server + " could not be asked in a bound: no process for it (" + std::strerror(failed) + ")";
    return probe;
  }
  char* parsed = nullptr;
  int number = 0, screen = 0;
  if (!xcb_parse_display(display.c_str(), &parsed, &number, &screen)) return probe;
  std::string host = parsed;
  std::free(parsed);
  bool late = false, unresolved = false;
  int fd = -1;
  if (host.empty() || host == "unix") {
    fd = connectLocal(number, true, bound, late);
    if (fd < 0 && !late) fd = connectLocal(number, false, bound, late);
  }
  std::string address;
  if (fd < 0 && !late && host != "unix") fd = connectTcp(host, number, bound, late, unresolved, address);
  if (unresolved) {
    probe.unanswered = "the host name of " + server + " was not found within " + bound.length() +
                       ": its name server does not answer";
    return probe;
  }
  if (fd < 0) {
    if (late) probe.unanswered = backend::didNotAnswer(server, bound);
    return probe;
  }
  // Where it was reached by a name, the library is given the address.
  if (!address.empty() && !host.empty())
    probe.display = address + ":" + std::to_string(number) + "." + std::to_string(screen);
  // An X server refuses that setup at once. What answers otherwise may be
  // a listener that takes setups and nothing after them: it is asked a
  // round trip too. A server's full setup takes milliseconds (Xvfb's some
  // 20), so one that refuses as X does is not asked again.
  Setup setup = askSetup(fd, bound);
  if (setup == Setup::silent || (setup == Setup::other && !answersRoundTrip(probe.display, bound)))
    probe.unanswered = backend::didNotAnswer(server, bound);
  return probe;
}

}  // namespace xconnect
