/*
 * Turns the replies to three country requests into typed records, through the generic reader in
 * FeedRecord, which also encodes, compares and hashes them. A feed struct holds the envelope and
 * its optional lists; each list element is decoded as a record of its own, and one bad row fails
 * the decode of the whole reply. A member without std::optional must be present in the JSON, while
 * an optional one may be missing or null. The structs are plain values and share no state.
 */
#pragma once
// Records of the storefronts an app is tracked in, the storefronts worth
// adding, and the keyword lists that can seed a new one.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/FeedRecord.h"

// One storefront in which the app tracks keywords.
struct CountryRow {
    std::string cc;
    // Required despite the default: a row without "keywords" fails to decode, and the 0 only
    // serves a row built in code.
    std::int64_t keywords = 0;
    // From here down, no value means the key was missing or null, which neither compares nor
    // hashes like a reported 0.
    std::optional<double> spend;
    std::optional<double> rev;
    std::optional<std::int64_t> top10;
    std::optional<std::int64_t> entered;
    std::optional<std::int64_t> left;
    std::optional<double> stars;
    std::optional<std::int64_t> ratings;
    std::optional<std::int64_t> installs;
    std::optional<std::int64_t> paying;

    // A member left out of this list is not read, written, compared or hashed, so a new member
    // needs its entry here too.
    static constexpr auto fields() {
        using R = CountryRow;
        using FeedRecord::field;
        return std::tuple{field("cc", &R::cc),           field("keywords", &R::keywords), field("spend", &R::spend),
                          field("rev", &R::rev),         field("top10", &R::top10),       field("entered", &R::entered),
                          field("left", &R::left),       field("stars", &R::stars),       field("ratings", &R::ratings),
                          field("installs", &R::installs), field("paying", &R::paying)};
    }
    bool operator==(const CountryRow& other) const { return FeedRecord::equal(*this, other); }
    const std::string& id() const { return cc; }
};

// "today.py" ["countries", app]
struct CountriesFeed {
    bool ok = false;
    std::optional<std::string> error;
    // Any number of texts decodes, none included, so a reader must check the length before
    // indexing.
    std::optional<std::vector<std::string>> window;
    std::optional<std::string> rankDay;
    std::optional<bool> revComplete;
    // A missing "rows" leaves no value, while [] gives a present, empty list. This lets {"ok":
    // false, "error": "x"} decode although it carries no rows.
    std::optional<std::vector<CountryRow>> rows;

    static constexpr auto fields() {
        using R = CountriesFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),             field("error", &R::error),
                          field("window", &R::window),     field("rank_day", &R::rankDay),
                          field("rev_complete", &R::revComplete), field("rows", &R::rows)};
    }
};

// A storefront where ads run but no keyword is tracked.
struct NewAdRow {
    std::string cc;
    std::optional<double> spend;
    std::optional<double> rev;
    std::optional<std::int64_t> installs;

    static constexpr auto fields() {
        using R = NewAdRow;
        using FeedRecord::field;
        return std::tuple{field("cc", &R::cc), field("spend", &R::spend), field("rev", &R::rev),
                          field("installs", &R::installs)};
    }
    bool operator==(const NewAdRow& other) const { return FeedRecord::equal(*this, other); }
    const std::string& id() const { return cc; }
};

// A storefront where the app is sold and rated but no keyword is tracked.
struct NewSoldRow {
    std::string cc;
    std::optional<std::int64_t> ratings;

    static constexpr auto fields() {
        using R = NewSoldRow;
        using FeedRecord::field;
        return std::tuple{field("cc", &R::cc), field("ratings", &R::ratings)};
    }
    bool operator==(const NewSoldRow& other) const { return FeedRecord::equal(*this, other); }
    const std::string& id() const { return cc; }
};

// "today.py" ["new-country", app]
struct NewCountryFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::vector<std::string>> window;
    std::optional<std::int64_t> tracked;
    std::optional<std::vector<NewAdRow>> ads;
    // Independent of `ads`: either list can be absent while the other is present.
    std::optional<std::vector<NewSoldRow>> sold;

    static constexpr auto fields() {
        using R = NewCountryFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),         field("error", &R::error), field("window", &R::window),
                          field("tracked", &R::tracked), field("ads", &R::ads),   field("sold", &R::sold)};
    }
};

// One keyword list offered as the start of a new storefront.
struct Seed {
    std::string kind;
    std::string cc;
    std::optional<std::string> lang;
    bool same = false;
    // Required, yet it may be empty: "terms": [] decodes, but a missing key or a null element is a
    // failure.
    std::vector<std::string> terms;

    static constexpr auto fields() {
        using R = Seed;
        using FeedRecord::field;
        return std::tuple{field("kind", &R::kind), field("cc", &R::cc), field("lang", &R::lang),
                          field("same", &R::same), field("terms", &R::terms)};
    }
    // Order counts in the comparison: the same terms in another sequence make a different seed.
    bool operator==(const Seed& other) const { return FeedRecord::equal(*this, other); }
};

// "today.py" ["seeds", app, country]
struct SeedsFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> cc;
    std::optional<std::string> lang;
    std::optional<std::vector<Seed>> seeds;

    static constexpr auto fields() {
        using R = SeedsFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("cc", &R::cc), field("lang", &R::lang),
                          field("seeds", &R::seeds)};
    }
};
