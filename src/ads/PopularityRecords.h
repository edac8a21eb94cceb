#pragma once
// Replies of the engine commands the popularity modes read: the terms that
// lack a recent value ("need-pop") and the tracked app-country pairs ("pairs").

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/FeedRecord.h"

// "kw_engine.py" ["need-pop", app, country, "--days", N]
struct NeedPop {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::vector<std::string>> terms;

    static constexpr auto fields() {
        using R = NeedPop;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("terms", &R::terms)};
    }
};

// One tracked app and country with its number of tracked terms.
struct Pair {
    std::string app_id;
    std::string cc;
    std::int64_t terms = 0;

    static constexpr auto fields() {
        using R = Pair;
        using FeedRecord::field;
        return std::tuple{field("app_id", &R::app_id), field("cc", &R::cc), field("terms", &R::terms)};
    }
    bool operator==(const Pair& other) const { return FeedRecord::equal(*this, other); }
};

// "kw_engine.py" ["pairs"]
struct PairsFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::vector<Pair>> pairs;

    static constexpr auto fields() {
        using R = PairsFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("pairs", &R::pairs)};
    }
};
