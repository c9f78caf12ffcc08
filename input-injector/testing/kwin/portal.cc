/*
 * Drives KDE's RemoteDesktop portal over D-Bus from the test's side. PortalClient::start sends the
 * portal's calls in their fixed order, each needing the session handle that CreateSession's
 * Response brought. Each answer comes twice: a method reply, then a Response signal that
 * onResponse stores while pumpUntil runs the bus. While Start is pending, answer() looks for the
 * dialog through evaluate(), which runs a script in KWin and reads the result back from KWin's
 * log, and then has the approver press a key. All of this blocks the calling thread.
 */
#include "testing/kwin/portal.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "testing/kwin/launch.h"
#include "testing/mutter/launch.h"
#include "testing/process.h"

namespace kwin_testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// Return and Escape, in the keycode table.
constexpr const char* kReturn = "K 36 1\nK 36 0\n";
constexpr const char* kEscape = "K 53 1\nK 53 0\n";

// The rig's bus, each call waiting at most 10 s.
sd_bus* connect(const std::string& address) { return mutter_testing::openBus(address, 10'000'000); }

// One request's answer: the Response signal on its object.
struct Response {
  bool came = false;
  // Starts at a code other than 0, so a Response whose code cannot be read does not pass for a
  // grant.
  uint32_t code = 2;
  std::string sessionHandle;
  uint32_t devices = 0;
  std::string restoreToken;
};

// Called from sd_bus_process inside pumpUntil, with `data` pointing at the caller's Response. The
// strings read here belong to the message, so they are copied into std::string before it goes.
// Results with other keys are skipped, which keeps the reading position right for the next entry.
int onResponse(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* r = static_cast<Response*>(data);
  r->came = true;
  sd_bus_message_read(m, "u", &r->code);
  if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return 0;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    sd_bus_message_read(m, "s", &key);
    std::string k = key ? key : "";
    const char* text = nullptr;
    if (k == "session_handle" && sd_bus_message_read(m, "v", "s", &text) > 0) r->sessionHandle = text;
    else if (k == "restore_token" && sd_bus_message_read(m, "v", "s", &text) > 0) r->restoreToken = text;
    else if (k == "devices") sd_bus_message_read(m, "v", "u", &r->devices);
    else sd_bus_message_skip(m, "v");
    sd_bus_message_exit_container(m);
  }
  return 0;
}

// The request object's path for this handle token, as the portal makes it
// from our unique name.
std::string requestPath(sd_bus* bus, const std::string& token) {
  // A unique name of ":1.42" loses its colon and has its dots replaced, so with token "r7" the
  // path ends in "/request/1_42/r7".
  const char* unique = nullptr;
  sd_bus_get_unique_name(bus, &unique);
  std::string sender = unique ? unique + 1 : "";
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// Runs the bus until `done` or the deadline.
template <typename Done>
bool pumpUntil(sd_bus* bus, Clock::time_point deadline, Done done) {
  // `done` is checked ahead of the deadline, so an answer that has already been dispatched counts
  // even when the time is up.
  while (!done()) {
    int r = sd_bus_process(bus, nullptr);
    if (r < 0) return false;
    // More messages may be queued already; they are all handled before the wait, which would
    // otherwise sleep on the socket.
    if (r > 0) continue;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    sd_bus_wait(bus, static_cast<uint64_t>(left));
  }
  return true;
}

}  // namespace

bool portalInstalled() {
  // The programs are looked for first, so no version is asked of a missing one. The back end's own
  // version is not asked: KWin's stands for it.
  return std::filesystem::exists("/usr/libexec/xdg-desktop-portal") &&
         std::filesystem::exists("/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde") &&
         wayland_testing::versionOf("/usr/libexec/xdg-desktop-portal --version") >= wayland_testing::Version{1, 17} &&
         version() >= wayland_testing::Version{6, 1};
}

void awaitPortal(const wayland_testing::Compositor& kwin) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!mutter_testing::hasOwner(busAddress(kwin), kPortalName) ||
         !mutter_testing::hasOwner(busAddress(kwin), "org.freedesktop.impl.portal.desktop.kde")) {
    if (Clock::now() > deadline) throw std::runtime_error("the portal never came: " + kwin.log());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<std::string> evaluate(const wayland_testing::Compositor& kwin, const std::string& expression) {
  static int probes = 0;
  // The number keeps one probe's output apart from earlier ones in the same log, and the space
  // added to the marker later keeps "probe-1" from matching "probe-12".
  const std::string marker = "probe-" + std::to_string(++probes);
  const std::string script = kwin.directory() + "/" + marker + ".js";
  // The temporary stream closes at the end of this statement, so the file is complete before KWin
  // loads it. The parentheses hold an expression such as isActive's ?: together; 1 + 1 in the
  // first probe prints "probe-1 2".
  std::ofstream(script) << "print('" << marker << " ' + (" << expression << "));\n";
  sd_bus* bus = connect(busAddress(kwin));
  if (!bus) return std::nullopt;
  sd_bus_error error{};
  sd_bus_message* reply = nullptr;
  int32_t id = -1;
  if (sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript", &error, &reply,
                         "ss", script.c_str(), marker.c_str()) >= 0)
    sd_bus_message_read(reply, "i", &id);
  reply = sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  if (id >= 0) {
    std::string object = "/Scripting/Script" + std::to_string(id);
    sd_bus_call_method(bus, "org.kde.KWin", object.c_str(), "org.kde.kwin.Script", "run", &error, nullptr, "");
    sd_bus_error_free(&error);
  }
  sd_bus_flush_close_unref(bus);
  if (id < 0) return std::nullopt;
  // KWin prints what a script prints on its standard error ("js: ..."), at
  // once.
  const std::string line = marker + " ";
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < deadline) {
    std::string log = kwin.log();
    if (std::size_t at = log.find(line); at != std::string::npos) {
      std::size_t from = at + line.size();
      return log.substr(from, log.find('\n', from) - from);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

bool isActive(const wayland_testing::Compositor& kwin, const std::string& caption) {
  // An evaluation that gave nothing equals no caption, so a script that failed to run reads as
  // "not active".
  return evaluate(kwin, "workspace.activeWindow ? workspace.activeWindow.caption : ''") == caption;
}

bool answer(const wayland_testing::Compositor& kwin, Answer answer, std::chrono::milliseconds patience) {
  if (answer == Answer::none) return true;
  auto deadline = Clock::now() + patience;
  // One check can itself take over two seconds when KWin prints nothing, so the wait may overrun
  // `patience` by that much.
  while (!isActive(kwin, kDialog)) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A key that comes before the dialog takes keys is lost, and the person
  // presses it again.
  do {
    process_testing::run(kwin.directory() + "/approver", answer == Answer::allow ? kReturn : kEscape,
                         clientEnvironment(kwin));
    // Gives the dialog time to close before it is looked for again; otherwise a key that did work
    // would be sent twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  } while (isActive(kwin, kDialog) && Clock::now() < deadline);
  return true;
}

// Only a reference to the Compositor is kept, so it must outlive this client.
PortalClient::PortalClient(const wayland_testing::Compositor& kwin) : kwin_(kwin), bus_(connect(busAddress(kwin))) {
  if (!bus_) throw std::runtime_error("the rig's bus did not take a client");
}

PortalClient::~PortalClient() { sd_bus_flush_close_unref(bus_); }

// Each step returns early on failure with what `grant` holds so far. A nonzero code from
// CreateSession or SelectDevices also lands in `response`, and `error` then names the step.
Grant PortalClient::start(const std::string& token, Answer given, std::chrono::milliseconds patience) {
  Grant grant;
  // Shared by all clients in the process, so every request gets a token of its own: "r1", "r2" and
  // so on.
  static int requests = 0;
  // Sends one request with its options, and waits for its Response;
  // `meanwhile` runs between the two. False, with the grant's error, when
  // the call failed or no answer came in time.
  auto request = [&](const char* member, const std::string& session, const std::string& options,
                     const std::string& value, Response& response, std::chrono::milliseconds wait,
                     const std::function<void()>& meanwhile) {
    std::string handle = std::to_string(++requests);
    handle.insert(handle.begin(), 'r');
    sd_bus_slot* slot = nullptr;
    // The match is in place before the call goes out, so a Response that follows hard on the reply
    // is not missed.
    sd_bus_match_signal(bus_, &slot, kPortalName, requestPath(bus_, handle).c_str(), kRequest, "Response",
                        onResponse, &response);
    sd_bus_message* m = nullptr;
    sd_bus_message_new_method_call(bus_, &m, kPortalName, kPortalPath, kRemoteDesktop, member);
    if (!session.empty()) sd_bus_message_append(m, "o", session.c_str());
    if (std::string(member) == "Start") sd_bus_message_append(m, "s", "");
    sd_bus_message_open_container(m, 'a', "{sv}");
    sd_bus_message_append(m, "{sv}", "handle_token", "s", handle.c_str());
    if (options == "session") sd_bus_message_append(m, "{sv}", "session_handle_token", "s", handle.c_str());
    if (options == "devices") {
      // The types are bits: keyboard 1 and pointer 2 make 3.
      sd_bus_message_append(m, "{sv}{sv}", "types", "u", 3u, "persist_mode", "u", 2u);
      if (!value.empty()) sd_bus_message_append(m, "{sv}", "restore_token", "s", value.c_str());
    }
    sd_bus_message_close_container(m);
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    bool sent = sd_bus_call(bus_, m, 0, &error, &reply) >= 0;
    if (!sent) grant.error = std::string(member) + ": " + (error.message ? error.message : "failed");
    sd_bus_message_unref(m);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (sent && meanwhile) meanwhile();
    // The wait starts only after `meanwhile` has returned, so Start can take `patience` for the
    // dialog and as long again for its Response. A signal that arrived in between is still queued
    // on the bus and is dispatched here.
    bool answered = sent && pumpUntil(bus_, Clock::now() + wait, [&] { return response.came; });
    if (sent && !answered) grant.error = std::string(member) + ": no answer in time";
    // The slot holds a pointer to the caller's Response, so the match must end before that goes
    // out of scope.
    sd_bus_slot_unref(slot);
    return answered;
  };
  constexpr auto kCall = std::chrono::seconds(10);
  Response created;
  if (!request("CreateSession", "", "session", "", created, kCall, nullptr)) return grant;
  if (created.code != 0) {
    grant.response = static_cast<int>(created.code);
    grant.error = "CreateSession: response " + std::to_string(created.code);
    return grant;
  }
  const std::string session = created.sessionHandle;
  Response selected;
  if (!request("SelectDevices", session, "devices", token, selected, kCall, nullptr)) return grant;
  if (selected.code != 0) {
    grant.response = static_cast<int>(selected.code);
    grant.error = "SelectDevices: response " + std::to_string(selected.code);
    return grant;
  }
  Response started;
  std::function<void()> approval = [&] {
    if (!answer(kwin_, given, patience)) grant.error = "the dialog never became the active window";
  };
  if (!request("Start", session, "", "", started, patience, approval)) return grant;
  grant.response = static_cast<int>(started.code);
  grant.devices = started.devices;
  grant.restoreToken = started.restoreToken;
  if (started.code != 0) return grant;
  sd_bus_error error{};
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus_, kPortalName, kPortalPath, kRemoteDesktop, "ConnectToEIS", &error, &reply, "oa{sv}",
                         session.c_str(), 0) >= 0) {
    int fd = -1;
    // The descriptor read belongs to the reply and is closed with it; the duplicate is what
    // outlives the unref below and passes to the caller.
    if (sd_bus_message_read(reply, "h", &fd) > 0) grant.eis = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  } else {
    grant.error = std::string("ConnectToEIS: ") + (error.message ? error.message : "failed");
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return grant;
}

}  // namespace kwin_testing
