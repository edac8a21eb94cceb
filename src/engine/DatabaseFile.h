#pragma once
// Whether this process may change the keyword database file. One that it
// may not (a read-only copy, another user's folder) is opened read-only.

#include <filesystem>

namespace DatabaseFile {

// The file and its folder (where the WAL files and the catch-up lock live)
// are writable; true for a file not made yet.
bool writable(const std::filesystem::path& url);

}  // namespace DatabaseFile
