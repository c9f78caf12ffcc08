// The real framework, for the macOS product and input-injector-check: event
// services, and for the check the Accessibility preflight
// (CGPreflightPostEventAccess) and the displays' bounds and modes.
#pragma once

#include <ApplicationServices/ApplicationServices.h>

namespace injector {

// The face's last steps, called as standin/cg.h says.
void deliverPosted();
void finishPosted();

}  // namespace injector
