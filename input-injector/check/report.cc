#include "check/report.h"

#include <cstdio>
#include <string_view>

#include "check/json.h"
#include "check/printable.h"
#include "core/platform.h"

namespace check {

namespace {

std::string boxJson(const geometry::Box& box) {
  return json::Object()
      .integer("x", box.x)
      .integer("y", box.y)
      .integer("width", box.width)
      .integer("height", box.height)
      .text();
}

constexpr const char* kUsage =
    "Usage: input-injector-check [--json] [--ask-now]\n"
    "Says where input-injector's events would go, through the same start-up\n"
    "choice, and posts nothing. It prints one line: on standard output with\n"
    "status 0 where the events would be posted (with a warning on the same line\n"
    "where some windows would not see them), on standard error with status 1\n"
    "where they would not.\n"
    "\n"
    "  --json     one JSON object on standard output instead, in every outcome;\n"
    "             input-injector(1) describes its members\n"
    "  --ask-now  where the desktop asks the person first (the RemoteDesktop\n"
    "             portal), ask now and keep the answer for the next runs;\n"
    "             without it the check shows no dialog\n"
    "  --help     this text\n"
    "  --version  the version\n";

}  // namespace

std::string words(const Report& report) {
  if (report.warning.empty()) return printable(report.text);
  return printable(report.text + "; " + report.warning);
}

std::string json(const Report& report) {
  auto array = [](const std::vector<geometry::Output>& list) {
    std::vector<std::string> items;
    for (const geometry::Output& output : list) {
      items.push_back(json::Object()
                          .string("name", output.name)
                          .integer("x", output.box.x)
                          .integer("y", output.box.y)
                          .integer("width", output.box.width)
                          .integer("height", output.box.height)
                          .real("scale", output.scale)
                          .text());
    }
    return json::array(items);
  };
  json::Object object;
  object.boolean("arrives", report.arrives)
      .stringOrNull("backend", report.backend)
      .stringOrNull("display", report.display)
      .stringOrNull("socket", report.socket)
      .stringOrNull("reason", report.arrives ? "" : report.text)
      .stringOrNull("warning", report.warning)
      .stringOrNull("units", report.units);
  if (report.layout)
    object.raw("layout", boxJson(*report.layout));
  else
    object.null("layout");
  object.raw("outputs", array(report.outputs))
      .stringOrNull("path", report.path)
      .raw("regions", array(report.regions))
      .stringOrNull("keymap", report.keymap)
      .stringOrNull("consent", report.consent)
      .string("text", words(report));
  return object.text();
}

int main(int argc, char** argv, Report (*find)(const Options& options)) {
  platform::holdStandardStreams();
  // One line feed ends each line on every platform, for hosts that read it.
  platform::binaryMode(1);
  platform::binaryMode(2);
  bool asJson = false;
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("input-injector-check %s\n", INJECTOR_VERSION);
      return 0;
    }
    if (argument == "--json") {
      asJson = true;
      continue;
    }
    if (argument == "--ask-now") {
      options.askNow = true;
      continue;
    }
    std::fprintf(stderr, "input-injector-check: unknown argument %s (--help lists them)\n",
                 json::quoted(argument).c_str());
    return 2;
  }
  Report report = find(options);
  if (asJson)
    std::printf("%s\n", json(report).c_str());
  else
    std::fprintf(report.arrives ? stdout : stderr, "%s\n", words(report).c_str());
  return report.arrives ? 0 : 1;
}

}  // namespace check
