/*
 * Gives the decisions inbox, the answer to a decision and the ads board their typed form. The
 * FeedRecord codec walks each fields() list, descends into nested records, lists and the keyword
 * map, and throws on the first value that does not fit, so a caller gets a complete record or
 * none. The envelopes keep everything but "ok" optional, which lets a bare error reply decode with
 * the same struct as a full one. Numbers and texts are only checked for their JSON type here;
 * dates, codes and choices pass through as they came.
 */
#pragma once
// Records of the decisions inbox and the ads board, both answered by the
// external producer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/FeedRecord.h"

// The call the user is predicted to make, learned from past decisions.
struct Prediction {
    std::string choice;
    // Both counts must be whole numbers, but nothing here checks that `n` is at most `of` or that
    // `of` is not 0, so test before dividing.
    std::int64_t n = 0;
    std::int64_t of = 0;
    std::string because;

    static constexpr auto fields() {
        using R = Prediction;
        using FeedRecord::field;
        return std::tuple{field("choice", &R::choice), field("n", &R::n), field("of", &R::of),
                          field("because", &R::because)};
    }
    bool operator==(const Prediction& other) const { return FeedRecord::equal(*this, other); }
};

// One proposal waiting for a decision. The key "null" is an ordinary text
// field that happens to be named so.
struct DecisionItem {
    std::string id;
    std::string src;
    // Optional fields let one struct carry items of different kinds: a key that does not apply is
    // left out of the reply, and the member stays without a value.
    std::optional<std::string> from;
    std::string app;
    std::string kind;
    std::string title;
    std::string date;
    std::optional<std::string> cost;
    std::optional<std::string> reversible;
    std::optional<std::string> confidence;
    // The list may be absent, but once present each element must be a text: ["a", null] fails at
    // found[1].
    std::optional<std::vector<std::string>> found;
    std::optional<std::string> plan;
    // The JSON key is the text "null", not the JSON value. {"null": "x"} sets this member to x,
    // while {"null": null} leaves it without a value like any other optional field.
    std::optional<std::string> null;
    std::optional<std::vector<std::string>> missing;
    std::optional<std::string> path;
    std::optional<std::int64_t> age;
    // Optional as a whole, strict inside: when the object is present, all four of its keys must be
    // there. A first item whose prediction lacks "n" fails the reply at items[0].prediction.n.
    std::optional<Prediction> prediction;
    std::optional<std::int64_t> stars;
    std::optional<std::string> cc;
    std::optional<std::int64_t> count;
    std::optional<std::string> source;
    std::optional<std::int64_t> fromRank;
    std::optional<std::int64_t> toRank;
    std::optional<std::int64_t> pop;
    // Whole numbers only: [3, 4.0] reads as 3 and 4, while [3, 4.5] fails.
    std::optional<std::vector<std::int64_t>> cols;

    static constexpr auto fields() {
        using R = DecisionItem;
        using FeedRecord::field;
        // The order here is the order of decoding, so with two bad keys the failure names the one
        // listed first. The key texts are the wire names, and from_rank and to_rank fill the
        // camel-case members.
        return std::tuple{field("id", &R::id),
                          field("src", &R::src),
                          field("from", &R::from),
                          field("app", &R::app),
                          field("kind", &R::kind),
                          field("title", &R::title),
                          field("date", &R::date),
                          field("cost", &R::cost),
                          field("reversible", &R::reversible),
                          field("confidence", &R::confidence),
                          field("found", &R::found),
                          field("plan", &R::plan),
                          field("null", &R::null),
                          field("missing", &R::missing),
                          field("path", &R::path),
                          field("age", &R::age),
                          field("prediction", &R::prediction),
                          field("stars", &R::stars),
                          field("cc", &R::cc),
                          field("count", &R::count),
                          field("source", &R::source),
                          field("from_rank", &R::fromRank),
                          field("to_rank", &R::toRank),
                          field("pop", &R::pop),
                          field("cols", &R::cols)};
    }
    // Covers all the listed fields, so an item whose `age` alone changed is unequal to its earlier
    // reading although the id is the same.
    bool operator==(const DecisionItem& other) const { return FeedRecord::equal(*this, other); }
};

// One decision already taken.
struct DecidedRow {
    // Kept as text and not parsed, so a malformed time is not noticed by the decode.
    std::string at;
    std::string id;
    std::string choice;
    std::optional<std::string> from;
    std::optional<std::string> app;
    std::optional<std::string> kind;
    std::string title;
    std::optional<std::string> readOn;

    static constexpr auto fields() {
        using R = DecidedRow;
        using FeedRecord::field;
        return std::tuple{field("at", &R::at),     field("id", &R::id),       field("choice", &R::choice),
                          field("from", &R::from), field("app", &R::app),     field("kind", &R::kind),
                          field("title", &R::title), field("read_on", &R::readOn)};
    }
    bool operator==(const DecidedRow& other) const { return FeedRecord::equal(*this, other); }
};

// "team.py" ["decisions"]
struct DecisionsFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> today;
    // An absent list and an empty one stay distinct: no value means the reply had no "items", an
    // empty vector means it listed none.
    std::optional<std::vector<DecisionItem>> items;
    std::optional<std::vector<DecidedRow>> decided;
    std::optional<std::int64_t> logN;

    static constexpr auto fields() {
        using R = DecisionsFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),       field("error", &R::error),     field("today", &R::today),
                          field("items", &R::items), field("decided", &R::decided), field("log_n", &R::logN)};
    }
};

// "team.py" ["decide", item id, choice]: the shape of the envelope.
struct DecideResult {
    bool ok = false;
    std::optional<std::string> error;

    static constexpr auto fields() {
        using R = DecideResult;
        using FeedRecord::field;
        // Keys outside this list are ignored, so further data in the reply does not make the
        // decode fail.
        return std::tuple{field("ok", &R::ok), field("error", &R::error)};
    }
};

// Seven days of Apple Ads for the app in one country.
struct AdsCountry {
    std::string cc;
    // Required, unlike `rev`: a row without "spend" is rejected instead of reading as 0. Whole and
    // fractional JSON numbers are both accepted, so 12 reads as 12.0.
    double spend = 0;
    std::int64_t installs = 0;
    // No value is not the same as 0: the reply gave no figure, and a sum or ratio has to treat
    // that case apart.
    std::optional<double> rev;
    std::optional<std::int64_t> paying;
    std::optional<std::int64_t> campaigns;

    static constexpr auto fields() {
        using R = AdsCountry;
        using FeedRecord::field;
        return std::tuple{field("cc", &R::cc),   field("spend", &R::spend),   field("installs", &R::installs),
                          field("rev", &R::rev), field("paying", &R::paying), field("campaigns", &R::campaigns)};
    }
    bool operator==(const AdsCountry& other) const { return FeedRecord::equal(*this, other); }
    // Returns a reference into the row, so it must not outlive the row or the list that holds it.
    const std::string& id() const { return cc; }
};

// Seven days of one keyword bought in one country.
struct AdsKeyword {
    std::string term;
    double spend = 0;
    std::int64_t installs = 0;
    std::optional<double> rev;
    std::optional<double> bid;
    std::optional<std::int64_t> rank;
    std::optional<std::string> rankDay;

    static constexpr auto fields() {
        using R = AdsKeyword;
        using FeedRecord::field;
        return std::tuple{field("term", &R::term), field("spend", &R::spend), field("installs", &R::installs),
                          field("rev", &R::rev),   field("bid", &R::bid),     field("rank", &R::rank),
                          field("rank_day", &R::rankDay)};
    }
    bool operator==(const AdsKeyword& other) const { return FeedRecord::equal(*this, other); }
    // The term alone does not tell countries apart: the same term can occur under several keys of
    // AdsBoardFeed::keywords, so this id suits one country's list.
    const std::string& id() const { return term; }
};

// "feed.py" ["adsboard", app]; "keywords" maps a country code to its rows.
struct AdsBoardFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> asOf;
    std::optional<std::vector<std::string>> window;
    std::optional<double> spend;
    std::optional<std::int64_t> installs;
    std::optional<std::int64_t> paying;
    std::optional<std::int64_t> campaigns;
    std::optional<double> rev;
    std::optional<bool> revComplete;
    std::optional<double> revJoined;
    std::optional<std::string> revNote;
    std::optional<std::string> rcFetchedAt;
    std::optional<std::vector<AdsCountry>> countries;
    // Nothing ties the keys to `countries`: a listed country may have no entry here, so look it up
    // with find. Iteration follows the sorted keys, not the order of the reply. A bad spend in the
    // first row under "us" is reported at keywords.us[0].spend.
    std::optional<std::map<std::string, std::vector<AdsKeyword>>> keywords;

    static constexpr auto fields() {
        using R = AdsBoardFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),
                          field("error", &R::error),
                          field("as_of", &R::asOf),
                          field("window", &R::window),
                          field("spend", &R::spend),
                          field("installs", &R::installs),
                          field("paying", &R::paying),
                          field("campaigns", &R::campaigns),
                          field("rev", &R::rev),
                          field("rev_complete", &R::revComplete),
                          field("rev_joined", &R::revJoined),
                          field("rev_note", &R::revNote),
                          field("rc_fetched_at", &R::rcFetchedAt),
                          field("countries", &R::countries),
                          field("keywords", &R::keywords)};
    }
};
