#pragma once
// How fresh the keyword popularity figures are: derived on demand from the
// ads session's signed-in state, whether a fetch runs, and the log that the
// headless refresh rewrites after every run. The texts shown for it belong
// to the popularity status button.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

struct PopularityStatus {
    enum class Level { good, stale, off };

    Level level = Level::off;
    std::optional<std::chrono::system_clock::time_point> synced;
    std::optional<std::int64_t> keywords;
    std::optional<bool> signedIn;

    bool operator==(const PopularityStatus&) const = default;

    // Reads "popularity-refresh.log" in the data folder.
    static PopularityStatus read(std::optional<bool> connected, bool syncing,
                                 std::chrono::system_clock::time_point now);
    // The same from a given log file (tests, and callers with another folder).
    static PopularityStatus read(const std::filesystem::path& log, std::optional<bool> connected, bool syncing,
                                 std::chrono::system_clock::time_point now);
};
