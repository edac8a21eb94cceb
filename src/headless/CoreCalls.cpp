/*
 * Opens the library beside the running executable once and keeps the outcome in a function static:
 * either the library's call table or the loader's error text. Later calls return that same table
 * or throw a new exception with that same text.
 */
#include "headless/CoreCalls.h"

#include <filesystem>
#include <stdexcept>
#include <variant>

#include "base/RuntimeLibrary.h"

const CoreCalls::Calls& CoreCalls::besideProgram() {
    // A failed load stays failed: the loader would say the same again.
    static const std::variant<const Calls*, std::string> loaded = []() -> std::variant<const Calls*, std::string> {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::string file = (program.parent_path() / kLibrary).string();
        void* library = RuntimeLibrary::open(file.c_str());
        Entry entry = nullptr;
        if (!library || !RuntimeLibrary::bind(library, entry, kEntry)) return RuntimeLibrary::lastError();
        // The table belongs to the library, which is left open because callers keep this pointer.
        return entry();
    }();
    if (auto* why = std::get_if<std::string>(&loaded))
        throw std::runtime_error("The preferences and messages library could not be loaded (" + *why + ").");
    return *std::get<const Calls*>(loaded);
}
