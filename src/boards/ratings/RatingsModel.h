#pragma once
// The Ratings board's state and request: the rivals reply of one app and
// storefront, its reloads (reload token, Retry) and the order of the rival
// lines. QtCore only; the widgets draw what it holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "boards/ratings/RatingsRules.h"
#include "feeds/AppRecords.h"
#include "feeds/RatingRecords.h"
#include "feeds/ReloadedFeed.h"

class FeedRunner;

class RatingsModel : public QObject {
    Q_OBJECT
public:
    enum class Shown { skeleton, error, body };

    // `feeds` defaults to the program's feed runner.
    RatingsModel(AppRow app, std::string cc, FeedRunner* feeds = nullptr, QObject* parent = nullptr);

    // The board was shown: the first load, once.
    void appear();
    // The error panel's Retry.
    void retry();
    // The window's reload signal; the first value only remembers the token.
    void reloadTokenChanged(std::int64_t token);
    void setSort(RatingsSort sort);

    const AppRow& app() const { return app_; }
    const std::string& cc() const { return cc_; }
    const std::optional<RivalsFeed>& feed() const { return reply_.feed(); }
    const std::optional<std::string>& failed() const { return reply_.failed(); }
    int tick() const { return reply_.tick(); }
    RatingsSort sort() const { return sort_; }
    // The reply's rows that have a count, in reply order.
    std::vector<RivalRow> rows() const;
    Shown shown() const;

signals:
    void changed();
    // A load ended (applied or dropped).
    void settled();

private:
    void load();

    AppRow app_;
    std::string cc_;
    FeedRunner* feeds_;
    RatingsSort sort_ = RatingsSort::week;
    ReloadedFeed<RivalsFeed> reply_;
};
