#pragma once
// Libraries loaded on first use instead of at start, so that a run which
// never needs them does not pay for loading them.

#include <dlfcn.h>

#include <optional>
#include <string>

namespace RuntimeLibrary {

// The library by its file name, or null when it cannot be loaded. It stays
// loaded until the process ends.
inline void* open(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }

// Why the last open() or bind() failed, in the loader's words.
inline std::string lastError() {
    const char* why = dlerror();
    return why ? why : "no reason given";
}

// Points `call` at the function `name` of the library or of a library it
// depends on; false when there is none.
template <class Function>
bool bind(void* library, Function& call, const char* name) {
    call = reinterpret_cast<Function>(dlsym(library, name));
    return call != nullptr;
}

// The calls of a library that `bindAll(library, calls)` binds, or nothing
// when the library or one of its calls is missing.
template <class Calls, class BindAll>
std::optional<Calls> load(const char* file, BindAll bindAll) {
    void* library = open(file);
    Calls calls;
    if (!library || !bindAll(library, calls)) return std::nullopt;
    return calls;
}

}  // namespace RuntimeLibrary
