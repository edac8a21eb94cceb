#pragma once
// Whether this process may change the keyword database file. One that it
// may not (a read-only copy, another user's folder) is opened read-only.

#include <filesystem>
#include <optional>
#include <string>

namespace DatabaseFile {

// Where SQLite reads and writes for `url`: a link is followed to its file,
// whose folder holds the WAL files. A path that does not exist stays as it is.
std::filesystem::path target(const std::filesystem::path& url);

// What keeps this process from changing the file: the folder where the WAL
// files and the catch-up lock live, or the file itself.
enum class Cause { folder, file };

// None when both are writable or the file is not made yet.
std::optional<Cause> readOnly(const std::filesystem::path& url);
// "the data folder is read-only" or "the database file is read-only".
std::string describe(Cause cause);

inline bool writable(const std::filesystem::path& url) { return !readOnly(url); }

// True when a write-ahead log with frames in it lies beside the file: rows
// that only a reader able to make the shared-memory file can see.
bool pendingLog(const std::filesystem::path& url);

}  // namespace DatabaseFile
