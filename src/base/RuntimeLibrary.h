#pragma once
// Libraries loaded on first use instead of at start, so that a run which
// never needs them does not pay for loading them.

#include <dlfcn.h>

namespace RuntimeLibrary {

// The library by its file name, or null when it cannot be loaded. It stays
// loaded until the process ends.
inline void* open(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }

// Points `call` at the function `name` of the library or of a library it
// depends on; false when there is none.
template <class Function>
bool bind(void* library, Function& call, const char* name) {
    call = reinterpret_cast<Function>(dlsym(library, name));
    return call != nullptr;
}

}  // namespace RuntimeLibrary
