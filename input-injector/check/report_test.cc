// The check's report as words and as JSON: the escaping that keeps any
// bytes valid JSON, and the members in every kind of outcome.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "check/json.h"
#include "check/printable.h"
#include "check/report.h"

namespace {

TEST(Json, StringsAreEscapedAndAlwaysUtf8) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"", "\"\""},
      {":1", "\":1\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nfeed\ttab\rreturn", "\"line\\nfeed\\ttab\\rreturn\""},
      {std::string("nul\0and\x1f", 8), "\"nul\\u0000and\\u001f\""},
      {"\x7f", "\"\x7f\""},
      {"/run/user/1000/wayland-\xc3\xa9", "\"/run/user/1000/wayland-\xc3\xa9\""},
      {"\xf0\x9f\x96\xb1", "\"\xf0\x9f\x96\xb1\""},
      // Not UTF-8: a lone continuation byte, a cut sequence, an overlong
      // form and a surrogate.
      {"a\x80z", "\"a\\ufffdz\""},
      {"\xc3", "\"\\ufffd\""},
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(json::quoted(c.text), c.json) << c.text;
}

TEST(Json, NumbersInTheirShortestFormAndNullWhenNotFinite) {
  EXPECT_EQ(json::number(1), "1");
  EXPECT_EQ(json::number(1.5), "1.5");
  EXPECT_EQ(json::number(-0.25), "-0.25");
  EXPECT_EQ(json::number(4.0 / 3.0), "1.3333333333333333");
  EXPECT_EQ(json::number(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(json::number(std::numeric_limits<double>::quiet_NaN()), "null");
}

TEST(Report, ArrivingWithAWarning) {
  check::Report report;
  report.arrives = true;
  report.backend = "x11";
  report.display = ":1";
  report.text = "x11 display :1, XTEST 2.2, screen 1280x1024";
  report.warning = "only X clients will see the events";
  report.units = "pixels";
  report.layout = geometry::Box{0, 0, 1280, 1024};
  report.outputs = {{"screen 0", {0, 0, 1280, 1024}, 1}, {"B", {-1, -2, 3, 4}, 1.5}};
  EXPECT_EQ(check::words(report), "x11 display :1, XTEST 2.2, screen 1280x1024; only X clients will see the events");
  EXPECT_EQ(check::json(report),
            "{\"arrives\":true,\"backend\":\"x11\",\"display\":\":1\",\"socket\":null,\"reason\":null,"
            "\"warning\":\"only X clients will see the events\",\"units\":\"pixels\","
            "\"layout\":{\"x\":0,\"y\":0,\"width\":1280,\"height\":1024},"
            "\"outputs\":[{\"name\":\"screen 0\",\"x\":0,\"y\":0,\"width\":1280,\"height\":1024,\"scale\":1},"
            "{\"name\":\"B\",\"x\":-1,\"y\":-2,\"width\":3,\"height\":4,\"scale\":1.5}],"
            "\"path\":null,\"regions\":[],\"keymap\":null,\"consent\":null,"
            "\"text\":\"x11 display :1, XTEST 2.2, screen 1280x1024; only X clients will see the events\"}");
}

// A backend with more than one way names the one it takes, the server's
// own regions and its keymap's layout.
TEST(Report, ThePathTheRegionsAndTheKeymap) {
  check::Report report;
  report.arrives = true;
  report.backend = "mutter";
  report.text = "mutter (libei) remote desktop 1";
  report.path = "mutter (libei)";
  report.outputs = {{"Meta-0", {0, 0, 1280, 720}, 2}};
  report.regions = {{"Meta-0", {0, 0, 2560, 1440}, 2}};
  report.keymap = "English (US)";
  EXPECT_EQ(check::json(report),
            "{\"arrives\":true,\"backend\":\"mutter\",\"display\":null,\"socket\":null,\"reason\":null,"
            "\"warning\":null,\"units\":null,\"layout\":null,"
            "\"outputs\":[{\"name\":\"Meta-0\",\"x\":0,\"y\":0,\"width\":1280,\"height\":720,\"scale\":2}],"
            "\"path\":\"mutter (libei)\","
            "\"regions\":[{\"name\":\"Meta-0\",\"x\":0,\"y\":0,\"width\":2560,\"height\":1440,\"scale\":2}],"
            "\"keymap\":\"English (US)\",\"consent\":null,\"text\":\"mutter (libei) remote desktop 1\"}");
}

// The portal says whether the next run will ask the person.
TEST(Report, TheConsentThePortalNeeds) {
  check::Report report;
  report.arrives = true;
  report.backend = "portal";
  report.path = "portal (EIS)";
  report.text = "portal (EIS) RemoteDesktop portal 2 on the session bus, consent needed";
  for (const char* consent : {"consent needed", "restore token held"}) {
    report.consent = consent;
    std::string json = check::json(report);
    EXPECT_NE(json.find("\"path\":\"portal (EIS)\","), std::string::npos) << json;
    EXPECT_NE(json.find(std::string("\"consent\":\"") + consent + "\","), std::string::npos) << json;
  }
}

TEST(Report, NotArriving) {
  check::Report report;
  report.socket = "/tmp/\"x\"/wayland-9";
  report.text = "no Wayland compositor answers at /tmp/\"x\"/wayland-9";
  EXPECT_EQ(check::words(report), report.text);
  EXPECT_EQ(check::json(report),
            "{\"arrives\":false,\"backend\":null,\"display\":null,\"socket\":\"/tmp/\\\"x\\\"/wayland-9\","
            "\"reason\":\"no Wayland compositor answers at /tmp/\\\"x\\\"/wayland-9\",\"warning\":null,"
            "\"units\":null,\"layout\":null,\"outputs\":[],\"path\":null,\"regions\":[],\"keymap\":null,"
            "\"consent\":null,\"text\":\"no Wayland compositor answers at /tmp/\\\"x\\\"/wayland-9\"}");
}

TEST(Report, WordsEscapeWhatCouldDriveATerminal) {
  // The text, and the line the check prints of it.
  const std::pair<const char*, const char*> cases[] = {
      {"go\x1b[31m away\a", "go\\x1B[31m away\\x07"},
      {"two\nlines\r\t\x7f", "two\\x0Alines\\x0D\\x09\\x7F"},
      // C1 controls (CSI is U+009B) and bytes that are not UTF-8.
      {"\xc2\x9b" "2J \x9b \xff", "\\u009B2J \\x9B \\xFF"},
      // What is printable stays as it is, a backslash too.
      {"caf\xc3\xa9 \\ \xe2\x82\xac", "caf\xc3\xa9 \\ \xe2\x82\xac"},
  };
  for (const auto& [text, printed] : cases) {
    check::Report report;
    report.text = text;
    EXPECT_EQ(check::words(report), printed) << text;
    EXPECT_EQ(check::printable(text), printed) << text;
  }
}

}  // namespace
