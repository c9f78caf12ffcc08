// input-injector-check: where would the product's events go? Makes the same
// start-up choice as the product, through the same code, and posts nothing.
#include "chooser/choose.h"
#include "x11/monitors.h"

namespace {

check::Report find(const check::Options& options) {
  backend::Choice choice = backend::choose(options.askNow);
  check::Report report = std::move(choice.report);
  // Asked here, where the product never pays for it.
  if (choice.backend) report.keymap = choice.backend->keymapLayout();
  if (!report.keymap.empty()) report.text += ", keymap " + report.keymap;
  // A backend on an X display reports the screen; the display's monitors,
  // where RandR lists them, say more.
  if (choice.backend && !report.display.empty()) {
    std::vector<geometry::Output> monitors = x11::monitors(report.display);
    if (!monitors.empty()) report.outputs = std::move(monitors);
  }
  return report;
}

}  // namespace

int main(int argc, char** argv) { return check::main(argc, argv, find); }
