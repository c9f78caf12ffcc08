// A system library opened at the first call of one of its functions rather
// than linked: each library an executable links costs every start-up its
// loading and relocation, even where no server of its kind is tried (on X,
// the Wayland client library and xkbcommon). Only the product is built on
// these forwarders; the check, the companion and the tests link the
// libraries themselves. A header alone.
#pragma once

#include <dlfcn.h>

namespace backend {

// The library's own definition of the function declared as `F` in the
// library that `handle` opened, or null when it is not installed or lacks
// it.
template <typename F>
F* loadedFunction(void* handle, const char* name) {
  return handle ? reinterpret_cast<F*>(dlsym(handle, name)) : nullptr;
}

}  // namespace backend

// Defines the function the library's header declares, with its signature,
// so that the compiler checks it against the declaration: it calls the
// library's own, opened by `library()`, or gives `failed` without it.
#define INJECTOR_LOADED(library, result, name, parameters, arguments, failed)                \
  result name parameters {                                                                  \
    static auto* call = backend::loadedFunction<decltype(name)>(library(), #name);         \
    return call ? call arguments : failed;                                                 \
  }
