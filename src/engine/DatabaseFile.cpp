/*
 * Looks at the file a path finally leads to, and reports whether it or its folder refuses writing
 * and whether a filled log lies beside it. File system errors become plain answers, not
 * exceptions.
 */
#include "engine/DatabaseFile.h"

#include <unistd.h>

namespace DatabaseFile {

std::filesystem::path target(const std::filesystem::path& url) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(url, error);
    return error ? url : resolved;
}

std::optional<Cause> readOnly(const std::filesystem::path& url) {
    std::error_code error;
    if (!std::filesystem::exists(url, error)) return std::nullopt;
    // SQLite follows a link and writes beside the file it reaches.
    const std::filesystem::path file = target(url);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // Creating files takes both rights on the folder. It is tested first, so it is the cause named
    // when both are read-only.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return Cause::folder;
    if (::access(file.c_str(), W_OK) != 0) return Cause::file;
    return std::nullopt;
}

std::string describe(Cause cause) {
    return cause == Cause::folder ? "the data folder is read-only" : "the database file is read-only";
}

bool pendingLog(const std::filesystem::path& url) {
    std::error_code error;
    auto size = std::filesystem::file_size(target(url).string() + "-wal", error);
    // A missing or empty log counts as none.
    return !error && size > 0;
}

}  // namespace DatabaseFile
