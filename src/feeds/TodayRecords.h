/*
 * Models the feed as nested value records: TodayFeed holds optional lists of TodayEvent and
 * TodayApp. Each type's fields() pairs a feed key with a pointer to the member that holds its
 * value, so the key names live in one place per type. The two element types leave comparison to
 * FeedRecord::equal and offer an id() built from their own members.
 */
#pragma once
// Records of the daily overview from the external producer: what moved in
// the last seven days and one summary card per app and country.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/FeedRecord.h"

// An ads event when "kind" is exactly "ads", otherwise a rank event.
struct TodayEvent {
    // First part of id(), so it also keeps an ads event apart from a rank event on the same app,
    // country and term. With "ads", "12", "us" and an empty term, id() gives "ads-12-us-".
    std::string kind;
    std::string app;
    std::string appId;
    std::string cc;
    std::string term;
    // The optional members keep "not given" apart from a real 0.
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    std::optional<std::int64_t> pop;
    std::optional<double> spend;
    std::optional<double> rev;
    std::optional<double> roas;
    std::optional<std::int64_t> rank;
    // Three states: absent says nothing about tracking, which is not the same as false.
    std::optional<bool> rankTracked;

    static constexpr auto fields() {
        using R = TodayEvent;
        using FeedRecord::field;
        // A new member needs its own entry here to get a feed key. The key may differ from the
        // member's name, as "app_id" does for appId.
        return std::tuple{field("kind", &R::kind),   field("app", &R::app),   field("app_id", &R::appId),
                          field("cc", &R::cc),       field("term", &R::term), field("from", &R::from),
                          field("to", &R::to),       field("pop", &R::pop),   field("spend", &R::spend),
                          field("rev", &R::rev),     field("roas", &R::roas), field("rank", &R::rank),
                          field("rank_tracked", &R::rankTracked)};
    }
    bool operator==(const TodayEvent& other) const { return FeedRecord::equal(*this, other); }
    // Computed, not decoded: events alike in these four are one card.
    std::string id() const { return kind + "-" + appId + "-" + cc + "-" + term; }
};

// The summary card of one app in one country.
struct TodayApp {
    std::string appId;
    std::string slug;
    std::string name;
    std::string cc;
    // These two counts are plain numbers that start at 0, unlike entered and left below, which can
    // be absent.
    std::int64_t top10 = 0;
    std::int64_t tracked = 0;
    std::optional<std::int64_t> entered;
    std::optional<std::int64_t> left;
    std::optional<std::string> rankDay;
    std::optional<std::string> since;
    std::optional<double> stars;
    std::optional<std::int64_t> ratings;
    std::optional<std::int64_t> newRatings;
    std::optional<double> spend;
    std::optional<double> rev;
    // Absent and false are different answers here, so test for presence before reading the value.
    std::optional<bool> revComplete;

    static constexpr auto fields() {
        using R = TodayApp;
        using FeedRecord::field;
        return std::tuple{field("app_id", &R::appId),     field("slug", &R::slug),
                          field("name", &R::name),        field("cc", &R::cc),
                          field("top10", &R::top10),      field("tracked", &R::tracked),
                          field("entered", &R::entered),  field("left", &R::left),
                          field("rank_day", &R::rankDay), field("since", &R::since),
                          field("stars", &R::stars),      field("ratings", &R::ratings),
                          field("new_ratings", &R::newRatings), field("spend", &R::spend),
                          field("rev", &R::rev),          field("rev_complete", &R::revComplete)};
    }
    bool operator==(const TodayApp& other) const { return FeedRecord::equal(*this, other); }
    const std::string& id() const { return appId; }
};

// "today.py" ["today"]
struct TodayFeed {
    // Starts false, so a record that was never filled in doesn't pass for a good answer.
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> day;
    // An absent list differs from an empty one: the first was not given, the second holds no
    // events. The same goes for apps.
    std::optional<std::vector<TodayEvent>> events;
    std::optional<std::vector<TodayApp>> apps;

    static constexpr auto fields() {
        using R = TodayFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("day", &R::day),
                          field("events", &R::events), field("apps", &R::apps)};
    }
};
