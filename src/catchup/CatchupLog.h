#pragma once
// "rank-catchup.log" beside the keyword database: one time-stamped line per
// catch-up pass, started afresh once it grows past 256000 bytes (the older
// lines move to "rank-catchup.log.1").

#include <chrono>
#include <filesystem>
#include <string>

namespace CatchupLog {

std::filesystem::path location();
// Appends "<time stamp> <message>\n"; failures are ignored.
void write(const std::filesystem::path& file, const std::string& message,
           std::chrono::system_clock::time_point date = std::chrono::system_clock::now());

}  // namespace CatchupLog
