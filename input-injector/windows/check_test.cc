// input-injector-check.exe against Windows itself (Wine): the virtual
// desktop and its monitors in the product's coordinates, with what SendInput
// cannot reach, in words and as one JSON object; and the desktop that does
// not take input.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "check/report.h"
#include "testing/windows/session.h"

namespace {

constexpr const char* kCheck = CHECK_PATH;

// Runs the check in words and with --json, and expects the report of both.
void expectReport(const check::Report& expected, const std::wstring& desktop = L"") {
  unsigned long status = expected.arrives ? 0 : 1;
  std::string line = check::words(expected) + "\n";
  auto inWords = windows_testing::run(kCheck, "", "", desktop);
  EXPECT_EQ(inWords.status, status);
  EXPECT_EQ(inWords.out, expected.arrives ? line : "");
  EXPECT_EQ(inWords.err, expected.arrives ? "" : line);
  auto inJson = windows_testing::run(kCheck, "", "--json", desktop);
  EXPECT_EQ(inJson.status, status);
  EXPECT_EQ(inJson.out, check::json(expected) + "\n");
  EXPECT_EQ(inJson.err, "");
}

// What the check reports for these monitors, the first at the origin.
check::Report posting(const std::string& layout, geometry::Box box, std::vector<geometry::Output> monitors) {
  check::Report report;
  report.arrives = true;
  report.backend = "sendinput";
  report.display = "WinSta0\\Default";
  report.text = "windows SendInput on desktop WinSta0\\Default, virtual desktop " + layout;
  // Wine runs every program at high integrity, as an elevated
  // administrator's.
  report.warning =
      "SendInput does not reach windows of system-integrity processes (this one is high), nor the secure "
      "desktop (UAC prompts, the lock screen)";
  report.units =
      "physical pixels of the virtual desktop, from the primary monitor's top-left corner, rounded to whole "
      "pixels; a position off every monitor goes to the nearest one";
  report.layout = box;
  report.outputs = std::move(monitors);
  return report;
}

TEST(WindowsCheck, TheVirtualDesktopAndWhatSendInputCannotReach) {
  expectReport(posting("1280x1024 at 0,0 (1 monitor)", {0, 0, 1280, 1024},
                       {{"\\\\.\\DISPLAY1", {0, 0, 1280, 1024}, 1}}));
}

// A program started on a desktop of its own, which does not take input.
TEST(WindowsCheck, ADesktopThatDoesNotTakeInput) {
  HDESK other = CreateDesktopW(L"Other", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  ASSERT_TRUE(other);
  check::Report report;
  report.display = "WinSta0\\Other";
  report.text =
      "windows: input goes to desktop Default, not to this program's WinSta0\\Other, so SendInput's events "
      "would be dropped: run input-injector on desktop Default";
  expectReport(report, L"WinSta0\\Other");
  CloseDesktop(other);
}

TEST(TwoMonitors, TheCheckReportsBoth) {
  expectReport(posting("3200x1200 at -1920,0 (2 monitors)", {-1920, 0, 3200, 1200},
                       {{"\\\\.\\DISPLAY1", {0, 0, 1280, 1024}, 1}, {"\\\\.\\DISPLAY2", {-1920, 0, 1920, 1200}, 1}}));
}

}  // namespace
