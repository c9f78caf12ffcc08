// A build without libei: no session asks mutter for its emulated input,
// and every event goes through the bus.
#include <unistd.h>

#include "ei/sender.h"

namespace eis {

bool Sender::built() { return false; }

backend::Opened<Sender> Sender::open(int fd, const std::vector<std::string>&, const backend::Deadline&, bool) {
  close(fd);
  return backend::Opened<Sender>::failed(backend::Outcome::absent, "libei (not in this build)");
}

}  // namespace eis
