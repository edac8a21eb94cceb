#pragma once
// The Watch board's state and requests: the report of the chosen period,
// its reloads (period, reload token, Retry, a finished search) and the
// search for rivals. QtCore only; the widgets draw what it holds.

#include <cstdint>
#include <optional>
#include <string>

#include <QObject>

#include "feeds/AppRecords.h"
#include "feeds/CommandRecords.h"
#include "feeds/RatingRecords.h"
#include "feeds/ReloadedFeed.h"

class FeedRunner;

class WatchModel : public QObject {
    Q_OBJECT
public:
    enum class Shown { skeleton, error, body };

    // `feeds` defaults to the program's feed runner.
    WatchModel(AppRow app, std::string cc, FeedRunner* feeds = nullptr, QObject* parent = nullptr);

    // The board was shown: the first load, once.
    void appear();
    // The period picker: 7, 30 or 90 days; another value is refused.
    void setDays(std::int64_t days);
    // The error panel's Retry.
    void retry();
    // The window's reload signal; the first value only remembers the token.
    void reloadTokenChanged(std::int64_t token);
    // "Find rivals".
    void addRivals();

    const AppRow& app() const { return app_; }
    const std::string& cc() const { return cc_; }
    std::int64_t days() const { return days_; }
    const std::optional<WatchFeed>& feed() const { return reply_.feed(); }
    const std::optional<std::string>& failed() const { return reply_.failed(); }
    int tick() const { return reply_.tick(); }
    bool adding() const { return adding_; }
    const std::optional<std::string>& addFailed() const { return addFailed_; }

    // The report holds at least one rival row.
    bool hasEvents() const;
    // The period picker shows with a report of an app that has rivals, also
    // when the period has no rows, so a short period is never a dead end.
    bool showsPeriod() const;
    Shown shown() const;

    static constexpr const char* kNobodyFound = "No apps rank next to this one yet. Track a few keywords first.";

signals:
    void changed();
    // A load or a search ended (applied or dropped).
    void settled();

private:
    void bump();
    void load();

    AppRow app_;
    std::string cc_;
    FeedRunner* feeds_;
    std::int64_t days_ = 30;
    ReloadedFeed<WatchFeed> reply_;
    bool adding_ = false;
    std::optional<std::string> addFailed_;
};
