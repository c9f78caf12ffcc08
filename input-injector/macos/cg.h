// The real event services, for the macOS product.
#pragma once

#include <ApplicationServices/ApplicationServices.h>
