// The real framework, for the macOS product and input-injector-check: event
// services, and for the check the Accessibility preflight
// (CGPreflightPostEventAccess) and the main display's bounds.
#pragma once

#include <ApplicationServices/ApplicationServices.h>
