#include "testing/windows/session.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace windows_testing {

namespace {

// Generous: a loaded machine may take seconds to start a Wine process.
constexpr auto kPatience = std::chrono::seconds(30);

std::wstring besideUs(const std::string& name) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path, length);
  dir.resize(dir.find_last_of(L"\\/") + 1);
  return dir + std::wstring(name.begin(), name.end());
}

// A child process with pipes on its three standard streams.
class Child {
 public:
  explicit Child(const std::string& name, const std::string& arguments = "", std::wstring desktop = L"") {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead, outWrite, errWrite;
    if (!CreatePipe(&inRead, &in_, &inherit, 0) || !CreatePipe(&out_, &outWrite, &inherit, 0) ||
        !CreatePipe(&err_, &errWrite, &inherit, 0))
      throw std::runtime_error("CreatePipe");
    // Only the child's ends are inherited.
    SetHandleInformation(in_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    if (!desktop.empty()) startup.lpDesktop = desktop.data();
    std::wstring path = besideUs(name);
    std::wstring command = L"\"" + path + L"\"";
    if (!arguments.empty()) command += L" " + std::wstring(arguments.begin(), arguments.end());
    PROCESS_INFORMATION info{};
    BOOL started = CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, nullptr, &startup, &info);
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) throw std::runtime_error("cannot start " + name);
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    outReader_ = std::thread([this] { drain(out_, true); });
    errReader_ = std::thread([this] { drain(err_, false); });
  }

  ~Child() {
    closeInput();
    if (WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    if (outReader_.joinable()) outReader_.join();
    if (errReader_.joinable()) errReader_.join();
    CloseHandle(out_);
    CloseHandle(err_);
    CloseHandle(process_);
  }

  void write(const std::string& bytes) {
    DWORD written = 0;
    if (!WriteFile(in_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
      throw std::runtime_error("cannot write to the child");
  }

  void closeInput() {
    if (in_) CloseHandle(in_);
    in_ = nullptr;
  }

  // Waits until standard output holds a line `want`; false at the timeout.
  bool waitForLine(const std::string& want) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] {
      for (const std::string& line : lines_)
        if (line == want) return true;
      return false;
    });
  }

  Exit finish() {
    closeInput();
    if (WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0)
      throw std::runtime_error("the child did not end");
    outReader_.join();
    errReader_.join();
    Exit outcome;
    GetExitCodeProcess(process_, &outcome.status);
    outcome.out = out_text_;
    outcome.err = err_text_;
    return outcome;
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  void drain(HANDLE from, bool isOut) {
    char chunk[4096];
    DWORD got = 0;
    std::string partial;
    while (ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0) {
      std::lock_guard lock(mutex_);
      (isOut ? out_text_ : err_text_).append(chunk, got);
      if (!isOut) continue;
      partial.append(chunk, got);
      for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
        std::string line = partial.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
        partial.erase(0, end + 1);
      }
      changed_.notify_all();
    }
  }

  HANDLE process_ = nullptr;
  HANDLE in_ = nullptr, out_ = nullptr, err_ = nullptr;
  std::thread outReader_, errReader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_text_, err_text_;
  std::vector<std::string> lines_;
};

void endMark() {
  INPUT mark[2]{};
  for (INPUT& input : mark) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_F24;
    input.ki.wScan = 0x76;
  }
  mark[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, mark, sizeof(INPUT));
}

}  // namespace

Exit run(const std::string& name, const std::string& input, const std::string& arguments,
            const std::wstring& desktop) {
  Child child(name, arguments, desktop);
  child.write(input);
  return child.finish();
}

std::vector<std::string> record(const std::vector<std::string>& pieces, int pauseMs) {
  SetCursorPos(100, 200);
  Child recorder(RECORDER_PATH);
  if (!recorder.waitForLine("ready")) throw std::runtime_error("the recorder did not start");
  Exit product;
  {
    Child injector(PRODUCT_PATH);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0 && pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      injector.write(pieces[i]);
    }
    product = injector.finish();
  }
  if (product.status != 0 || !product.out.empty() || !product.err.empty())
    throw std::runtime_error("the product ended with status " + std::to_string(product.status) +
                             ", output '" + product.out + "' and errors '" + product.err + "'");
  endMark();
  if (!recorder.waitForLine("end"))
    throw std::runtime_error("the recorder never saw the end mark");
  std::vector<std::string> seen;
  for (const std::string& line : recorder.lines())
    if (line != "ready" && line != "end") seen.push_back(line);
  return seen;
}

}  // namespace windows_testing
