// Makes this process see every monitor in physical pixels, whatever its
// scaling; without it Windows scales metrics and coordinates for a
// DPI-unaware program. The product and the check call it first, so that
// both see the same desktop.
#pragma once

namespace windows {

void awareOfMonitorDpi();

}  // namespace windows
