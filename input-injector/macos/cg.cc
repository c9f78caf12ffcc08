#include "macos/cg.h"

namespace injector {

// CGEventPost hands each event to the window server at once; nothing waits.
void deliverPosted() {}
void finishPosted() {}

}  // namespace injector
