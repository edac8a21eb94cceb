#pragma once
// Records of keyword exploration and of the commands that change what is
// tracked: search hints, discovery, keyword edits, add-app steps, copying
// keywords to a storefront and rank-check batches.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/AppRecords.h"
#include "feeds/FeedRecord.h"

// One suggestion of the search hints service, as the service wrote it.
struct Hint {
    std::string term;
    std::optional<Popularity> popularity;

    static constexpr auto fields() {
        using R = Hint;
        using FeedRecord::field;
        return std::tuple{field("term", &R::term), field("popularity", &R::popularity)};
    }
    bool operator==(const Hint& other) const { return FeedRecord::equal(*this, other); }
    const std::string& id() const { return term; }
};

// "kw_engine.py" ["hints", country, text]
struct HintsFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::vector<Hint>> hints;

    static constexpr auto fields() {
        using R = HintsFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("hints", &R::hints)};
    }
};

// One phrase on the discover screen.
struct DiscoverRow {
    std::string term;
    std::optional<std::int64_t> pop;
    std::optional<double> difficulty;
    bool tracked = false;
    std::optional<std::int64_t> rank;

    static constexpr auto fields() {
        using R = DiscoverRow;
        using FeedRecord::field;
        return std::tuple{field("term", &R::term), field("pop", &R::pop), field("difficulty", &R::difficulty),
                          field("tracked", &R::tracked), field("rank", &R::rank)};
    }
    bool operator==(const DiscoverRow& other) const { return FeedRecord::equal(*this, other); }
    const std::string& id() const { return term; }
};

// "kw_engine.py" ["discover", app, country, prefix]
struct DiscoverFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> prefix;
    std::optional<std::vector<DiscoverRow>> rows;

    static constexpr auto fields() {
        using R = DiscoverFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("prefix", &R::prefix),
                          field("rows", &R::rows)};
    }
};

// "track" and the keyword edits; only "track" writes "added".
struct TrackOut {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::int64_t> added;

    static constexpr auto fields() {
        using R = TrackOut;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("added", &R::added)};
    }
};

// One step of adding an app; each step fills its own keys.
struct AddStepResult {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> appId;
    std::optional<std::string> name;
    std::optional<std::string> icon;
    std::optional<std::int64_t> keywords;
    std::optional<std::int64_t> rivals;
    std::optional<std::int64_t> countries;
    std::optional<std::int64_t> checked;
    std::optional<std::int64_t> top10;
    std::optional<std::string> cc;

    static constexpr auto fields() {
        using R = AddStepResult;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),           field("error", &R::error),       field("app_id", &R::appId),
                          field("name", &R::name),       field("icon", &R::icon),         field("keywords", &R::keywords),
                          field("rivals", &R::rivals),   field("countries", &R::countries), field("checked", &R::checked),
                          field("top10", &R::top10),     field("cc", &R::cc)};
    }
};

// "today.py" ["track-country", app, country, source…]
struct TrackCountryResult {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::int64_t> keywords;

    static constexpr auto fields() {
        using R = TrackCountryResult;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("keywords", &R::keywords)};
    }
};

// One batch of rank checks.
struct RanksResult {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::int64_t> checked;
    std::optional<std::int64_t> errors;
    std::optional<std::int64_t> due;
    std::optional<std::string> first_error;  // the first failed search's message, when any failed

    static constexpr auto fields() {
        using R = RanksResult;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),         field("error", &R::error), field("checked", &R::checked),
                          field("errors", &R::errors), field("due", &R::due),     field("first_error", &R::first_error)};
    }
};
