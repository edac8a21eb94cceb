#pragma once
// The all-countries board's state: the countries reply with its reloads
// (Retry, the window's reload token, a change of the app's data); the body
// keeps its own search and sort.
// QtCore only; the widgets draw what it holds.

#include <cstdint>
#include <optional>
#include <string>

#include <QObject>

#include "feeds/AppRecords.h"
#include "feeds/CountryRecords.h"
#include "feeds/ReloadedFeed.h"

class FeedRunner;

class AllCountriesModel : public QObject {
    Q_OBJECT
public:
    enum class Shown { skeleton, error, body };

    // `feeds` defaults to the program's feed runner.
    explicit AllCountriesModel(AppRow app, FeedRunner* feeds = nullptr, QObject* parent = nullptr);

    // The board was shown: the first load, once.
    void appear();
    // The error panel's Retry.
    void retry();
    // The window's reload signal; the first value only remembers the token.
    void reloadTokenChanged(std::int64_t token);

    const AppRow& app() const { return app_; }
    const std::optional<CountriesFeed>& feed() const { return reply_.feed(); }
    const std::optional<std::string>& failed() const { return reply_.failed(); }
    int tick() const { return reply_.tick(); }

    Shown shown() const;
    // The error panel's message: the failure, else a refused reply's text.
    std::string message() const;

signals:
    void changed();
    // A load ended (applied or dropped).
    void settled();

private:
    void load();

    AppRow app_;
    FeedRunner* feeds_;
    ReloadedFeed<CountriesFeed> reply_;
};
