#pragma once
// The program's logs: one time-stamp form, and lines appended by several
// processes at once without interleaving, rotated once a file grows too big.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

namespace LogFile {

// "2026-03-02T05:40:07Z": UTC, whole seconds.
std::string timeStamp(std::chrono::system_clock::time_point date);

enum class Folder { mustExist, create };

// Appends `line` and a line feed in one write to a 0600 file. A file already
// larger than `rotateAbove` bytes is first renamed to "<file>.1", replacing
// an older one. With Folder::create, missing folders are made 0700; without,
// a missing folder means no log. Failures are ignored: a log never stops its writer.
void append(const std::filesystem::path& file, std::string_view line, Folder folder,
            std::uintmax_t rotateAbove = std::numeric_limits<std::uintmax_t>::max());

}  // namespace LogFile
