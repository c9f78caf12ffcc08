// A listening X socket of the test's own, for the faults a real server
// cannot be made to show on purpose: one that takes connections and never
// answers, and one that refuses every client with a reason of the test's
// choosing.
#pragma once

#include <sys/types.h>

#include <string>

namespace x11_testing {

class FakeXServer {
 public:
  // Silent: accepts and reads, never writes. Refusing: answers each
  // client's setup with "Failed" and this reason.
  static FakeXServer silent();
  static FakeXServer refusing(const std::string& reason);

  ~FakeXServer();
  FakeXServer(FakeXServer&& other) noexcept;
  FakeXServer(const FakeXServer&) = delete;
  FakeXServer& operator=(const FakeXServer&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  FakeXServer(bool answers, const std::string& reason);

  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace x11_testing
