#pragma once
// What the light modes need of QtCore: the user's preferences file and plain
// sentences for failures. The desktop executable links them; the engine
// executable opens them from a library beside itself the first time one is
// needed, so a command that reads no preference never loads QtCore.

#include <exception>
#include <optional>
#include <string>

namespace CoreCalls {

struct Calls {
    std::optional<std::string> (*preference)(const std::string& key);
    std::string (*plain)(std::exception_ptr error);
};

// The library's file name and the one name it exports: a function that
// returns its calls.
inline constexpr const char* kLibrary = "libostralyn-core.so";
inline constexpr const char* kEntry = "ostralyn_core_calls";
using Entry = const Calls* (*)();

// The calls of the library beside this executable, opened on first use.
// Throws std::runtime_error, with the loader's words, when it cannot be opened.
const Calls& besideProgram();

}  // namespace CoreCalls
