#include "engine/DatabaseFile.h"

#include <unistd.h>

namespace DatabaseFile {

bool writable(const std::filesystem::path& url) {
    std::error_code error;
    if (!std::filesystem::exists(url, error)) return true;
    const std::filesystem::path folder = url.has_parent_path() ? url.parent_path() : std::filesystem::path(".");
    return ::access(url.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace DatabaseFile
