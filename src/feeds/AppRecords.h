#pragma once
// Records of apps and tracked keywords: the added apps, the app identity
// every board receives, and the "list" reply with ranks and popularity.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/FeedRecord.h"

// One app the user added, as stored when it was added.
struct AddedApp {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> icon;
    std::optional<std::string> cc;

    static constexpr auto fields() {
        using R = AddedApp;
        using FeedRecord::field;
        return std::tuple{field("id", &R::id), field("name", &R::name), field("icon", &R::icon), field("cc", &R::cc)};
    }
    bool operator==(const AddedApp& other) const { return FeedRecord::equal(*this, other); }
};

// "kw_engine.py" ["added-apps"]
struct AddedAppsFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::vector<AddedApp>> apps;

    static constexpr auto fields() {
        using R = AddedAppsFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("apps", &R::apps)};
    }
};

// An app as every board knows it; the shell builds it. A slug other than
// "added" marks a built-in sample row.
struct AppRow {
    std::string id;
    std::string slug;
    std::string name;
    std::optional<std::string> shortName;
    std::optional<std::string> icon;
    std::optional<bool> offSale;
    std::optional<std::vector<std::string>> aliases;

    static constexpr auto fields() {
        using R = AppRow;
        using FeedRecord::field;
        return std::tuple{field("id", &R::id),         field("slug", &R::slug),         field("name", &R::name),
                          field("short", &R::shortName), field("icon", &R::icon),       field("off_sale", &R::offSale),
                          field("aliases", &R::aliases)};
    }
    bool operator==(const AppRow& other) const { return FeedRecord::equal(*this, other); }

    // The label of the app in lists, titles and menus: its short name, else
    // the name before the first ":", trimmed.
    std::string label() const;

    // The row of one of the user's own apps; an app without a name shows its id.
    static AppRow fromAdded(const AddedApp& app) {
        return AppRow{app.id, "added", app.name.value_or(app.id), std::nullopt, app.icon, std::nullopt, std::nullopt};
    }
};

// What is known of one keyword's popularity in one storefront.
struct Popularity {
    std::optional<std::string> month;
    std::optional<std::int64_t> pop100;
    std::optional<std::int64_t> pop5;
    std::optional<std::string> genres;
    std::optional<std::string> source;
    std::optional<bool> measured;

    static constexpr auto fields() {
        using R = Popularity;
        using FeedRecord::field;
        return std::tuple{field("month", &R::month),   field("pop100", &R::pop100), field("pop5", &R::pop5),
                          field("genres", &R::genres), field("source", &R::source), field("measured", &R::measured)};
    }
    bool operator==(const Popularity& other) const { return FeedRecord::equal(*this, other); }
};

// One stored rank check; no rank when the check did not find the app.
struct RankPoint {
    std::string day;
    std::optional<std::int64_t> rank;

    static constexpr auto fields() {
        using R = RankPoint;
        using FeedRecord::field;
        return std::tuple{field("day", &R::day), field("rank", &R::rank)};
    }
    bool operator==(const RankPoint& other) const { return FeedRecord::equal(*this, other); }
};

// One tracked keyword. A "rank_day" without "rank": checked, not found.
struct TrackedTerm {
    std::string term;
    std::optional<std::string> source;
    std::optional<Popularity> popularity;
    std::optional<std::int64_t> rank;
    std::optional<std::string> rankDay;
    std::optional<std::int64_t> rank7d;
    std::optional<std::vector<RankPoint>> history;
    std::optional<double> difficulty;
    std::optional<double> difficultyModel;  // a second figure the engine sends beside the first
    std::optional<std::string> note;
    std::optional<std::string> leader;
    std::optional<std::vector<std::string>> tags;

    static constexpr auto fields() {
        using R = TrackedTerm;
        using FeedRecord::field;
        return std::tuple{field("term", &R::term),         field("source", &R::source),
                          field("popularity", &R::popularity), field("rank", &R::rank),
                          field("rank_day", &R::rankDay),  field("rank_7d", &R::rank7d),
                          field("history", &R::history),   field("difficulty", &R::difficulty),
                          field("difficulty_model", &R::difficultyModel),
                          field("note", &R::note),         field("leader", &R::leader),
                          field("tags", &R::tags)};
    }
    bool operator==(const TrackedTerm& other) const { return FeedRecord::equal(*this, other); }
    const std::string& id() const { return term; }
};

// How current the stored ranks of an app in one storefront are.
struct RankFreshness {
    std::optional<std::string> newestRankDay;
    std::optional<std::int64_t> ageDays;
    std::optional<bool> isStale;

    static constexpr auto fields() {
        using R = RankFreshness;
        using FeedRecord::field;
        return std::tuple{field("newest_rank_day", &R::newestRankDay), field("age_days", &R::ageDays),
                          field("is_stale", &R::isStale)};
    }
    bool operator==(const RankFreshness& other) const { return FeedRecord::equal(*this, other); }
};

// "kw_engine.py" ["list", app, country] read as a plain list of keywords.
struct KWList {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> popularityMonth;
    std::optional<std::vector<TrackedTerm>> terms;
    std::optional<RankFreshness> stale;

    static constexpr auto fields() {
        using R = KWList;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error),
                          field("popularity_month", &R::popularityMonth), field("terms", &R::terms),
                          field("stale", &R::stale)};
    }
};
