// What an attempt to connect gave, in one shape for every backend and for
// the steps inside them (a bus session, a device node, the devices of a
// compositor), so that the start-up choice and input-injector-check read
// one kind of answer.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace backend {

struct Outcome {
  enum Kind {
    // Connected: `line` says where events go (it may be empty for an inner
    // step, whose backend says it).
    connected,
    // Nothing of this kind is named or there: `line` says why, and is told
    // only when no attempt has more to say.
    absent,
    // Named or there, and not connected: `line` says why, and what to do.
    refused,
    // A server is there, but of another kind: `line` names only what it
    // lacks ("org_kde_kwin_fake_input (KWin)"), which the choice says in one
    // line with the other backends' lacks unless another explains more.
    foreign,
  };

  Kind kind = absent;
  std::string line;

  // Whether the environment named or offered a server for it at all; an
  // attempt without one is only "nothing configured".
  bool configured() const { return kind != absent; }
};

// What opening one thing gave: the thing, when connected, else null.
template <typename T>
struct Opened {
  std::unique_ptr<T> made;
  Outcome outcome;

  static Opened failed(Outcome::Kind kind, std::string line) { return {nullptr, {kind, std::move(line)}}; }
};

}  // namespace backend
