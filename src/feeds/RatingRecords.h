/*
 * Holds ratings data as plain value structs at three levels: a day's point, a row for an app or
 * storefront, and the feed that carries the rows. Each struct's fields() table ties reply keys to
 * members for the FeedRecord code, and the inner types are declared first because they are held by
 * value. Points and rows compare with ==, which also makes optionals and vectors of them
 * comparable; the feeds have no such operator. Figures that may be unknown are optional, so an
 * unset value must not be read as zero.
 */
#pragma once
// Records of App Store ratings: per storefront with their changes, the app
// beside its rivals, and the rivals' rating gains over a window.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/FeedRecord.h"

// One stored day of one app in one storefront.
struct RatingPoint {
    std::string day;
    std::optional<double> avg;
    // Unset means the day has no known count, which differs from a stored count of 0; value_or(0)
    // would draw a drop that never happened.
    std::optional<std::int64_t> count;

    static constexpr auto fields() {
        using R = RatingPoint;
        using FeedRecord::field;
        return std::tuple{field("day", &R::day), field("avg", &R::avg), field("count", &R::count)};
    }
    bool operator==(const RatingPoint& other) const { return FeedRecord::equal(*this, other); }
};

// The app in one storefront.
struct CountryRating {
    std::string cc;
    std::optional<std::string> day;
    std::optional<double> avg;
    std::optional<std::int64_t> count;
    // The window figures are optional one by one, so count7d can be set while count30d is not.
    // Test the one being used, not its neighbour.
    std::optional<std::int64_t> count7d;
    std::optional<std::int64_t> count30d;
    std::optional<double> avg30d;
    // Comparing two histories with == works element by element through RatingPoint's operator==,
    // so removing that operator breaks such comparisons at compile time.
    std::optional<std::vector<RatingPoint>> history;

    static constexpr auto fields() {
        using R = CountryRating;
        using FeedRecord::field;
        return std::tuple{field("cc", &R::cc),           field("day", &R::day),
                          field("avg", &R::avg),         field("count", &R::count),
                          field("count_7d", &R::count7d), field("count_30d", &R::count30d),
                          field("avg_30d", &R::avg30d),  field("history", &R::history)};
    }
    bool operator==(const CountryRating& other) const { return FeedRecord::equal(*this, other); }
    // Identifies the row by its storefront alone, so it is unique only in a list with one row per
    // storefront. The reference lives no longer than the row.
    const std::string& id() const { return cc; }
};

// "kw_engine.py" ["ratings", app, …]
struct RatingsFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> name;
    std::optional<std::int64_t> total;
    std::optional<double> avg;
    std::optional<std::int64_t> total7d;
    // The rows are held by value along with their histories, so copying a RatingsFeed copies every
    // point; pass it by reference or move it where that matters.
    std::optional<std::vector<CountryRating>> countries;

    static constexpr auto fields() {
        using R = RatingsFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),         field("error", &R::error), field("name", &R::name),
                          field("total", &R::total),   field("avg", &R::avg),     field("total_7d", &R::total7d),
                          field("countries", &R::countries)};
    }
};

// The app or one of its rivals in one storefront.
struct RivalRow {
    std::string appId;
    std::optional<std::string> name;
    // A plain flag with a default, unlike the optional figures: a row that nothing has marked
    // counts as a rival.
    bool ours = false;
    std::optional<std::string> day;
    std::optional<double> avg;
    std::optional<std::int64_t> count;
    std::optional<std::int64_t> count7d;
    std::optional<std::int64_t> count30d;
    std::optional<std::vector<RatingPoint>> history;

    static constexpr auto fields() {
        using R = RivalRow;
        using FeedRecord::field;
        return std::tuple{field("app_id", &R::appId),     field("name", &R::name),   field("ours", &R::ours),
                          field("day", &R::day),          field("avg", &R::avg),     field("count", &R::count),
                          field("count_7d", &R::count7d), field("count_30d", &R::count30d),
                          field("history", &R::history)};
    }
    bool operator==(const RivalRow& other) const { return FeedRecord::equal(*this, other); }
    // The storefront is not part of this identity, since a RivalsFeed names one cc for the whole
    // reply. Rows gathered from several storefronts would collide.
    const std::string& id() const { return appId; }
};

// "kw_engine.py" ["rivals", app, country]
struct RivalsFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> cc;
    std::optional<std::vector<RivalRow>> rows;

    static constexpr auto fields() {
        using R = RivalsFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("cc", &R::cc), field("rows", &R::rows)};
    }
};

// One app's rating-count series in one storefront over the watch window.
struct WatchRow {
    std::string appId;
    std::string name;
    std::string cc;
    // The entries are bare numbers without dates or nulls, so a gap in the series cannot be
    // expressed here, and an empty vector is the only form of "no series".
    std::vector<std::int64_t> points;
    // Signed, so it can also hold a loss.
    std::int64_t gain = 0;
    // A whole number that may be unset even though gain always has a value; show the two
    // independently.
    std::optional<std::int64_t> pct;
    std::optional<double> avg;
    std::optional<std::int64_t> count;
    bool ours = false;

    static constexpr auto fields() {
        using R = WatchRow;
        using FeedRecord::field;
        return std::tuple{field("app_id", &R::appId), field("name", &R::name), field("cc", &R::cc),
                          field("points", &R::points), field("gain", &R::gain), field("pct", &R::pct),
                          field("avg", &R::avg),       field("count", &R::count), field("ours", &R::ours)};
    }
    bool operator==(const WatchRow& other) const { return FeedRecord::equal(*this, other); }
    // One app can have a series in several storefronts.
    std::string id() const { return appId + "-" + cc; }
};

// "kw_engine.py" ["watch", app, "--days", n, "--cc", country]
struct WatchFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> day;
    std::optional<std::int64_t> days;
    std::optional<std::string> cc;
    // A number here, not a list; the series themselves are in rows.
    std::optional<std::int64_t> rivals;
    std::optional<std::int64_t> countries;
    std::optional<std::vector<WatchRow>> rows;
    // A full row of its own, not a pointer into rows: changing one leaves the other as it was. It
    // is also distinct from the ours flag inside WatchRow.
    std::optional<WatchRow> ours;
    std::optional<double> gap;
    std::optional<std::string> gapName;
    std::optional<std::string> since;

    static constexpr auto fields() {
        using R = WatchFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),         field("error", &R::error),   field("day", &R::day),
                          field("days", &R::days),     field("cc", &R::cc),         field("rivals", &R::rivals),
                          field("countries", &R::countries), field("rows", &R::rows), field("ours", &R::ours),
                          field("gap", &R::gap),       field("gap_name", &R::gapName), field("since", &R::since)};
    }
};
