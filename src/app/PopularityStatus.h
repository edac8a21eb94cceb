#pragma once
// How fresh the keyword popularity figures are: derived on demand from the
// ads session's signed-in state, whether a fetch runs, and the log that the
// headless refresh of every app and country rewrites after each run.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <QLocale>
#include <QString>

namespace KeepAlive {
enum class AgentStatus;
class ServiceManager;
}  // namespace KeepAlive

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

    // The one-line summary: the button's help text and the popover's heading.
    QString title() const;
    // The button's spoken label.
    QString accessibility(const QLocale& locale = QLocale()) const;
    // `synced` in local time: month and day; month, day, hour and minute.
    std::optional<QString> shortDate(const QLocale& locale = QLocale()) const;
    std::optional<QString> longDate(const QLocale& locale = QLocale()) const;
};

// The state of the login agent that refreshes popularity in the background.
struct KeepAliveStatus {
    enum class Kind { enabled, needsApproval, notRegistered, unavailable, unknown };
    Kind kind = Kind::unknown;
    // unavailable: why no service manager answered, as it said; may be empty.
    std::string reason;

    bool operator==(const KeepAliveStatus&) const = default;

    static KeepAliveStatus from(KeepAlive::AgentStatus status);
    // Asks the service manager now; nothing watches the agent in between.
    static KeepAliveStatus current(KeepAlive::ServiceManager& manager);
    QString label() const;
    // What the service manager said behind the label; empty unless unavailable.
    std::string detail() const;
};
