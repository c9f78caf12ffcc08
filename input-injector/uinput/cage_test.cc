// The whole road in a guest that boots Debian's kernel (testing/vm/): cage
// before 0.2, which offers no input protocol, reads our uinput device
// through its libinput, and the observer, its client, sees where the events
// land. The product chooses uinput by itself. cage 0.2 offers the virtual
// pointer and keyboard, so there the product chooses them, as under sway.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "testing/check_run.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/observer.h"
#include "testing/process.h"
#include "testing/x11/launch.h"

namespace {

using namespace wayland_testing;
using Lines = std::vector<std::string>;

// cage as nobody on the headless backend for its output and libinput for
// its devices, with the seat run inside it and no virtual terminal.
Launch cageWithLibinput() {
  return {{"cage", "--", "sleep", "1000000"},
          {},
          {"LIBSEAT_BACKEND=builtin", "SEATD_VTBOUND=0", "WLR_BACKENDS=headless,libinput",
           "WLR_RENDERER=pixman", "WLR_HEADLESS_OUTPUTS=1"}};
}

// A pointer and keyboard of the test's own, so that the seat has both from
// the start: a client binds its pointer only once the seat has one.
class SeatDevice {
 public:
  SeatDevice() {
    fd_ = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    ioctl(fd_, UI_SET_EVBIT, EV_KEY);
    ioctl(fd_, UI_SET_EVBIT, EV_REL);
    ioctl(fd_, UI_SET_KEYBIT, BTN_LEFT);
    ioctl(fd_, UI_SET_KEYBIT, KEY_ESC);
    ioctl(fd_, UI_SET_RELBIT, REL_X);
    ioctl(fd_, UI_SET_RELBIT, REL_Y);
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    std::strcpy(setup.name, "test seat device");
    ioctl(fd_, UI_DEV_SETUP, &setup);
    created_ = ioctl(fd_, UI_DEV_CREATE) == 0;
  }
  ~SeatDevice() {
    if (created_) ioctl(fd_, UI_DEV_DESTROY);
    if (fd_ >= 0) close(fd_);
  }
  bool created() const { return created_; }

 private:
  int fd_ = -1;
  bool created_ = false;
};

class CageTest : public ::testing::Test {
 protected:
  // udevd tags the devices for libinput and, by a rule of the test's, lets
  // cage (as nobody) open them; only nodes made after it starts get that,
  // so the modules load after it.
  static void SetUpTestSuite() {
    std::filesystem::create_directories("/run/udev/rules.d");
    std::ofstream("/run/udev/rules.d/99-test-input.rules")
        << "SUBSYSTEM==\"input\", KERNEL==\"event*\", MODE=\"0666\"\n";
    ASSERT_EQ(std::system("/lib/systemd/systemd-udevd --daemon && modprobe -a evdev uinput && udevadm settle"), 0);
  }
};

TEST_F(CageTest, PointsButtonsKeysAndTheWheelLandWhereTheyShould) {
  SeatDevice seatDevice;
  ASSERT_TRUE(seatDevice.created());
  std::system("udevadm settle");
  Compositor cage(cageWithLibinput());
  Observer observer(cage);
  EXPECT_EQ(observer.width(), 1280);
  EXPECT_EQ(observer.height(), 720);

  const bool virtualInput = wayland_testing::cageHasVirtualInput();
  check::Report report;
  report.arrives = true;
  report.socket = cage.directory() + "/" + cage.socket();
  if (virtualInput) {
    report.backend = "wlroots";
    report.text = "wayland compositor " + report.socket +
                  ", zwlr_virtual_pointer_manager_v1 2, zwp_virtual_keyboard_manager_v1 1, seat seat0, the seat's "
                  "keymap, layout 1280x720 at 0,0 (1 output)";
  } else {
    report.backend = "uinput";
    report.text =
        "uinput /dev/uinput, device \"input-injector\" (absolute pointer at 256 values a pixel, 3 buttons, "
        "wheel, the keycode table's keys), layout 1280x720 at 0,0 from wayland compositor " + report.socket;
  }
  report.units =
      "logical pixels of the compositor's layout, the box around every output; positions outside it are "
      "clamped to its edge";
  report.layout = geometry::Box{0, 0, 1280, 720};
  report.outputs = {{"HEADLESS-1", {0, 0, 1280, 720}, 1}};
  check_testing::expectReport(CHECK_PATH, cage.clientEnvironment(), report);

  Product product(PRODUCT_PATH, cage, observer, {"DISPLAY"});
  struct Step {
    const char* name;
    std::string input;
    std::vector<std::string> prefixes;
    std::vector<std::string> seen;
  };
  const Step steps[] = {
      {"a move", "M 100 200\n", {"motion"}, {"motion 100 200"}},
      {"the last pixel", "M 1279 719\n", {"motion"}, {"motion 1279 719"}},
      {"clamped", "M 5000 -3\n", {"motion"}, {"motion 1279 0"}},
      {"a click elsewhere", "D 0 640 360\nU 0 640 360\n", {"motion", "button"},
       {"motion 640 360", "button 272 1", "button 272 0"}},
      {"right and middle", "D 2 640 360\nU 2 640 360\nD 1 640 360\nU 1 640 360\n", {"motion", "button"},
       {"button 273 1", "button 273 0", "button 274 1", "button 274 0"}},
      {"a sub-pixel move", "M 100.5 200.25\n", {"motion"}, {"motion 100.5 200.25"}},
      {"Shift+a", "K 56 1\nK 0 1\nK 0 0\nK 56 0\n", {"key "},
       {"key 42 1 Shift_L", "key 30 1 A", "key 30 0 A", "key 42 0 Shift_L"}},
  };
  // Wayland's positive axis values scroll down. Through uinput, libinput
  // hands on whole clicks of 15 degrees; through the virtual pointer, the
  // product's own steps of 10 pixels, in 120ths (the observer's seat
  // version), with the pixels.
  const std::vector<std::string> wheel = {"axis_discrete", "axis_value120", "axis "};
  const Step wheelSteps[] = {
      {"a wheel click up", "W 10\n", wheel,
       virtualInput ? Lines{"axis_value120 0 -120", "axis 0 -10"} : Lines{"axis_discrete 0 -1", "axis 0 -15"}},
      {"and down", "W -10\n", wheel,
       virtualInput ? Lines{"axis_value120 0 120", "axis 0 10"} : Lines{"axis_discrete 0 1", "axis 0 15"}},
      {"parts of a click add up", "W 6\nW 4\n", wheel,
       virtualInput ? Lines{"axis 0 -6", "axis_value120 0 -120", "axis 0 -4"}
                    : Lines{"axis_discrete 0 -1", "axis 0 -15"}},
  };
  std::vector<Step> all(std::begin(steps), std::end(steps));
  all.insert(all.end(), std::begin(wheelSteps), std::end(wheelSteps));
  for (const Step& step : all) {
    product.write(step.input);
    // Until as many lines of these kinds came as should: an extra one then
    // shows in the next step.
    std::vector<std::string> lines;
    while (only(lines, step.prefixes).size() < step.seen.size())
      if (auto line = observer.next(10000)) lines.push_back(*line);
      else break;
    lines = only(lines, step.prefixes);
    EXPECT_EQ(lines, step.seen) << step.name << "\n" << joined(lines);
  }
  EXPECT_EQ(product.finish().status, 0);
}

// Where uinput stands in the start-up choice, with /dev/uinput there: after
// the compositor's own protocols, before X under a compositor without them
// (cage before 0.2), and after X, which keeps XTest.
TEST_F(CageTest, UinputComesAfterTheProtocolsAndAroundX) {
  x11_testing::XServer x;
  Compositor cage(cageWithLibinput());
  Compositor sway(wayland_testing::sway());
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string starts;
  };
  auto with = [](std::vector<std::string> env, const std::string& more) {
    env.push_back(more);
    return env;
  };
  const Case cases[] = {
      {"a wlroots compositor", with(sway.clientEnvironment(), "DISPLAY=" + x.name()), "wayland compositor "},
      {"cage and X", with(cage.clientEnvironment(), "DISPLAY=" + x.name()),
       cageHasVirtualInput() ? "wayland compositor " : "uinput /dev/uinput"},
      {"X alone", {"WAYLAND_DISPLAY=/nowhere", "DISPLAY=" + x.name()}, "x11 display " + x.name()},
      {"nothing", {"WAYLAND_DISPLAY=/nowhere", "DISPLAY"}, "uinput /dev/uinput"},
  };
  for (const Case& c : cases) {
    auto check = process_testing::run(CHECK_PATH, "", c.env);
    EXPECT_EQ(check.status, 0) << c.name << ": " << check.err;
    EXPECT_TRUE(check.out.starts_with(c.starts)) << c.name << ": " << check.out;
  }
}

}  // namespace
