// A client of the driver's own on the X display that sees every pointer
// motion: what the X cases count and wait for.
#pragma once

#include <X11/Xlib.h>

#include <utility>

#include "subjects.h"

namespace bench {

class XListener {
 public:
  // Connects to $DISPLAY; dies if it cannot. The connection closes on
  // exec, so no subject inherits it.
  XListener();
  ~XListener();
  XListener(const XListener&) = delete;
  XListener& operator=(const XListener&) = delete;

  // Puts the pointer at (x, y) and forgets every event so far.
  void reset(int x, int y);
  // The pointer's position as the server has it.
  std::pair<int, int> pointer();
  // Readable when events have come.
  int fd() const;
  // Takes every motion received so far into the delivery, without waiting.
  bool takeMotions(Delivery& d);
  // Waits until the display reports a motion to (x, y); false after two
  // seconds without it.
  bool awaitMotion(int x, int y);

 private:
  void drain();

  ::Display* display_ = nullptr;
  Window root_ = 0;
};

}  // namespace bench
