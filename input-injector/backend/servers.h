// The kinds of display server the Linux backends post to, in the order the
// start-up tries them, for the chooser and for a program that must learn the
// desktop's keymap the same way but creates no device (input-injector-text).
// A header alone: reading the order links no backend.
#pragma once

#include <cstddef>
#include <iterator>

namespace backend {

enum class Server {
  wayland,
  x11,
  // No display server: the console, which reads the kernel's devices.
  none,
};

// A Wayland compositor, where there is one, comes before X: it hands our
// devices' events to native and Xwayland clients alike, while XTest reaches
// only the X clients.
inline constexpr Server kServerOrder[] = {Server::wayland, Server::x11};

// The server's place in kServerOrder; the console's is after them all.
constexpr std::size_t placeInOrder(Server server) {
  for (std::size_t i = 0; i < std::size(kServerOrder); ++i)
    if (kServerOrder[i] == server) return i;
  return std::size(kServerOrder);
}

}  // namespace backend
