// bench/run --case uinput, inside the VM: 100,000 moves, each to a new
// position, through input-injector's uinput device and through the
// reference client (uinput_ref.c), read back from the kernel by a reader of
// ours. The reference runs twice: with a device of the same kinds of
// events as the product's, which is the yardstick, and with a pointer
// only, which shows what the kernel's keyboard handler costs. The time runs from the start of the process until the last move has
// reached the reader; frames the reader could not keep up with (the kernel
// reports them as SYN_DROPPED) are counted apart, since the writer does not
// wait for them.
//
//   uinput_bench [--quick] INJECTOR REF
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testing/vm/evdev_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;

struct Run {
  double seconds = 0;
  long frames = 0;
  long dropped = 0;
  bool arrived = false;
};

// Runs argv with `input` on its standard input; the reader takes the device
// named `device` and reads until the frame of the last move.
Run measure(const std::vector<std::string>& argv, const std::string& input, const std::string& device,
            int lastX, int lastY) {
  vm_testing::EvdevReader reader(device);
  Run run;
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    dup2(in, 0);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (reader.open(10000)) {
    // Where the pointer is, from the axes each frame changes.
    long x = -1, y = -1;
    while (auto frame = reader.frame(10000)) {
      if (*frame == "SYN_DROPPED") {
        // The frames lost may have moved an axis: take the device's own state.
        ++run.dropped;
        input_absinfo info{};
        if (ioctl(reader.fd(), EVIOCGABS(ABS_X), &info) == 0) x = info.value;
        if (ioctl(reader.fd(), EVIOCGABS(ABS_Y), &info) == 0) y = info.value;
        continue;
      }
      ++run.frames;
      long value = 0;
      for (std::size_t at = 0; at < frame->size();) {
        std::size_t next = frame->find(" ABS_", at + 1);
        std::string word = frame->substr(at, next == std::string::npos ? next : next - at);
        if (std::sscanf(word.c_str(), " ABS_X %ld", &value) == 1) x = value;
        if (std::sscanf(word.c_str(), " ABS_Y %ld", &value) == 1) y = value;
        at = next == std::string::npos ? frame->size() : next;
      }
      if (x == lastX * 256L && y == lastY * 256L) {
        run.arrived = true;
        break;
      }
    }
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.arrived = false;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  if (argc < 3 + (quick ? 1 : 0)) {
    std::fprintf(stderr, "usage: uinput_bench [--quick] INJECTOR REF\n");
    return 2;
  }
  std::string injector = argv[quick ? 2 : 1], ref = argv[quick ? 3 : 2];
  if (std::system("modprobe -a evdev uinput") != 0) return 1;

  int count = quick ? 10000 : 100000, runs = quick ? 1 : 5;
  std::string input = "/tmp/uinput-moves.txt";
  int lastX = 0, lastY = 0;
  {
    std::ofstream out(input);
    for (int i = 0; i < count; ++i) {
      lastX = 100 + i % 1000;
      lastY = 100 + i / 1000 % 800;
      out << "M " << lastX << " " << lastY << "\n";
    }
  }
  struct Subject {
    const char* name;
    std::vector<std::string> argv;
    std::string device;
    std::vector<Run> runs;
  };
  Subject subjects[] = {
      {"input-injector", {injector}, "input-injector", {}},
      {"reference, the same device", {ref, std::to_string(kWidth), std::to_string(kHeight), "keyboard"},
       "uinput_ref", {}},
      {"reference, a pointer only", {ref, std::to_string(kWidth), std::to_string(kHeight)}, "uinput_ref", {}},
  };
  // Taking turns, so that the machine's moods fall on both alike.
  for (int r = 0; r < runs; ++r)
    for (Subject& s : subjects) s.runs.push_back(measure(s.argv, input, s.device, lastX, lastY));

  std::printf("%d moves, %d run%s each, median:\n", count, runs, runs == 1 ? "" : "s");
  double medians[3] = {};
  int failed = 0;
  for (int i = 0; i < 3; ++i) {
    Subject& s = subjects[i];
    std::sort(s.runs.begin(), s.runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    const Run& m = s.runs[s.runs.size() / 2];
    medians[i] = m.seconds;
    bool all = std::all_of(s.runs.begin(), s.runs.end(), [](const Run& r) { return r.arrived; });
    if (!all) ++failed;
    std::printf("  %-28s %7.3f s (%.3f to %.3f)  %8.0f moves/s  (%ld frames read, %ld overruns)%s\n", s.name,
                m.seconds, s.runs.front().seconds, s.runs.back().seconds, count / m.seconds, m.frames, m.dropped,
                all ? "" : "  FAILED: the last move did not arrive");
  }
  std::printf("  input-injector / the reference with the same device: %.2fx the time\n", medians[0] / medians[1]);
  return failed ? 1 : 0;
}
