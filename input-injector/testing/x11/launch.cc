#include "testing/x11/launch.h"

#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "testing/process.h"

namespace x11_testing {

void writeCookieFile(const std::string& path, const std::string& protocol) {
  auto field = [](std::string bytes) {
    return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xff)} + bytes;
  };
  std::string cookie(16, '\0');
  std::ifstream("/dev/urandom", std::ios::binary).read(cookie.data(), 16);
  if (protocol == "XDM-AUTHORIZATION-1") cookie[8] = '\0';
  std::ofstream(path, std::ios::binary) << "\xff\xff" + field("") + field("") + field(protocol) + field(cookie);
}

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a loaded CI machine may take seconds to start a server.
constexpr auto kPatience = std::chrono::seconds(30);

void reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// What the recording connection has seen so far.
struct Log {
  bool started = false;
  int clientsDied = 0;
  std::vector<Seen> events;
};

void onRecorded(XPointer closure, XRecordInterceptData* data) {
  Log& log = *reinterpret_cast<Log*>(closure);
  switch (data->category) {
    case XRecordStartOfData:
      log.started = true;
      break;
    case XRecordClientDied:
      ++log.clientsDied;
      break;
    case XRecordFromServer: {
      auto event = reinterpret_cast<const xEvent*>(data->data);
      log.events.push_back({event->u.u.type & 0x7f, event->u.u.detail,
                            event->u.keyButtonPointer.state, event->u.keyButtonPointer.rootX,
                            event->u.keyButtonPointer.rootY});
      break;
    }
  }
  XRecordFreeData(data);
}

// Handles recorded data until `done` holds; false if it never does. The
// server holds recorded data back until it writes to some client, so each
// round asks it something on the control connection.
template <class Done>
bool pump(Display* control, Display* data, Log& log, Done done) {
  auto deadline = Clock::now() + kPatience;
  for (;;) {
    XSync(control, False);
    XRecordProcessReplies(data);
    if (done(log)) return true;
    if (Clock::now() > deadline) return false;
    pollfd ready{ConnectionNumber(data), POLLIN, 0};
    poll(&ready, 1, 50);
  }
}

}  // namespace

XServer::XServer(const std::vector<std::string>& extraArguments, const ServerStart& start) {
  process_testing::requireInstalled({"Xvfb"});
  int fds[2];
  if (pipe2(fds, O_CLOEXEC)) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    // The write end, without close-on-exec, is where Xvfb tells its display.
    int displayFd = dup(fds[1]);
    int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    int errors = start.errors.empty() ? null : ::open(start.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(errors < 0 ? null : errors, 2);
    std::string fdText = std::to_string(displayFd);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", fdText, "-nolisten", "tcp", "-screen", "0",
                                          std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24"};
    if (!start.resets) arguments.push_back("-noreset");
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  auto deadline = Clock::now() + kPatience;
  while (number.empty() || number.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[16];
    ssize_t got = read(fds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    number.append(chunk, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    kill();
    throw std::runtime_error("Xvfb did not start (is it installed?)");
  }
  number.pop_back();
  name_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Xvfb now and then misses the signal and sleeps on: it is killed then.
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    pid_t ended = waitpid(pid_, nullptr, WNOHANG);
    if (ended == pid_ || (ended < 0 && errno != EINTR)) return;
    poll(nullptr, 0, 20);
  }
  kill();
}

void XServer::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  reap(pid_);
  pid_ = -1;
}

Observer::Observer(const std::string& display) {
  control_ = XOpenDisplay(display.c_str());
  data_ = XOpenDisplay(display.c_str());
  if (!control_ || !data_) throw std::runtime_error("cannot open " + display);
  int major, minor;
  if (!XRecordQueryVersion(control_, &major, &minor))
    throw std::runtime_error("the server has no RECORD extension");
}

Observer::~Observer() {
  if (data_) XCloseDisplay(data_);
  if (control_) XCloseDisplay(control_);
}

void Observer::pointer(int& x, int& y) const {
  Window root, child;
  int winX, winY;
  unsigned mask;
  XQueryPointer(control_, DefaultRootWindow(control_), &root, &child, &x, &y, &winX, &winY, &mask);
}

void Observer::warpPointer(int x, int y) const {
  XWarpPointer(control_, None, DefaultRootWindow(control_), 0, 0, 0, 0, x, y);
  XSync(control_, False);
}

std::vector<Seen> Observer::run(const std::string& stream, Record which) {
  Recorded recorded = record(
      PRODUCT_PATH, [&](process_testing::Child& product) { product.write(stream); }, which);
  const process_testing::Exit& outcome = recorded.outcome;
  if (outcome.status != 0 || !outcome.out.empty() || !outcome.err.empty())
    throw std::runtime_error("the product ended with status " + std::to_string(outcome.status) +
                             ", signal " + std::to_string(outcome.signal) + ", output '" +
                             outcome.out + "' and errors '" + outcome.err + "'");
  if (!recorded.closed) throw std::runtime_error("the product's connection never ended");
  return std::move(recorded.events);
}

Recorded Observer::record(const std::string& program,
                          const std::function<void(process_testing::Child&)>& drive, Record which,
                          const std::vector<std::string>& env) {
  XRecordRange* range = XRecordAllocRange();
  range->device_events.first = KeyPress;
  range->device_events.last = which == Record::AlsoMotion ? MotionNotify : ButtonRelease;
  range->client_died = True;
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
  XFree(range);
  XSync(control_, False);

  Log log;
  XRecordEnableContextAsync(data_, context, onRecorded, reinterpret_cast<XPointer>(&log));
  XFlush(data_);
  if (!pump(control_, data_, log, [](const Log& l) { return l.started; }))
    throw std::runtime_error("recording did not start");

  std::vector<std::string> environment = {"DISPLAY=" + std::string(DisplayString(control_))};
  environment.insert(environment.end(), env.begin(), env.end());
  Recorded recorded;
  {
    process_testing::Child child(program, environment);
    drive(child);
    recorded.outcome = child.finish();
  }
  // The server handles all of a client's requests before it sees the client
  // leave, so its departure means every event it made has been recorded.
  bool complete = pump(control_, data_, log, [](const Log& l) { return l.clientsDied > 0; });

  XRecordDisableContext(control_, context);
  XSync(control_, False);
  pump(control_, data_, log, [](const Log&) { return true; });
  XRecordFreeContext(control_, context);
  XSync(control_, False);
  recorded.closed = complete;
  recorded.events = std::move(log.events);
  return recorded;
}

std::string describe(const std::vector<Seen>& events) {
  static const char* const kNames[] = {"?",          "?",           "KeyPress",    "KeyRelease",
                                       "ButtonPress", "ButtonRelease", "MotionNotify"};
  std::string text;
  for (const Seen& e : events) {
    char line[128];
    std::snprintf(line, sizeof line, "%s %u state=0x%x at %d,%d\n",
                  e.type >= KeyPress && e.type <= MotionNotify ? kNames[e.type] : "?", e.detail, e.state, e.x, e.y);
    text += line;
  }
  return text;
}

}  // namespace x11_testing
