// A listening X socket of the test's own, for the faults a real server
// cannot be made to show on purpose: one that takes connections and never
// answers, and one that refuses every client with a reason of the test's
// choosing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace x11_testing {

class FakeXServer {
 public:
  // Silent: accepts and reads, never writes. Refusing: answers each
  // client's setup with "Failed" and this reason.
  static FakeXServer silent();
  static FakeXServer refusing(const std::string& reason);
  // Full: a listener whose backlog connections of the test's own have
  // filled, as earlier clients fill a frozen server's, so that a connect
  // is refused with EAGAIN.
  static FakeXServer full();
  // Stalling: answers each client's setup with "Success" (a server of no
  // screens), then reads its requests and answers none.
  static FakeXServer stalling();

  ~FakeXServer();
  FakeXServer(FakeXServer&& other) noexcept;
  FakeXServer(const FakeXServer&) = delete;
  FakeXServer& operator=(const FakeXServer&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  FakeXServer(bool answers, const std::string& reason, bool accepts = false);

  FakeXServer() = default;

  pid_t pid_ = -1;
  std::string name_;
  // The full one's listener and the connections that fill it.
  std::vector<int> held_;
};

}  // namespace x11_testing
