/*
 * Decodes the decision feed, its items and the ads board, and checks the exact path reported when
 * a value is missing or has the wrong type. `item` builds the JSON of a valid decision, to which a
 * test adds just the keys it is about. The tests start from a reply with nothing but ok, go on to
 * full items that are also encoded and decoded again, and end with keywords grouped in a map by
 * country.
 */
#include <gtest/gtest.h>

#include "feeds/DecisionRecords.h"
#include "feeds/FeedTestSupport.h"

using FeedTest::decode;
using FeedTest::failure;

namespace {

// Returns an item with the six keys id, src, app, kind, title and date, and puts `extra` in before
// the closing brace. `extra` is raw JSON, one or more `"key":value` pairs without a leading comma;
// the comma is added here, and left out when `extra` is empty because a trailing comma would be
// invalid JSON. Nothing is escaped.
std::string item(const std::string& extra, const std::string& kind = "money") {
    return R"({"id":"d1","src":"ads-agent","app":"12","kind":")" + kind +
           R"(","title":"Raise the bid","date":"2026-03-01")" + (extra.empty() ? std::string() : "," + extra) + "}";
}

// All other keys of both feeds may be missing. Each check joins several members with "or", so it
// fails as soon as one of them is set.
TEST(DecisionRecords, OkAloneDecodesBothFeeds) {
    auto decisions = decode<DecisionsFeed>(R"({"ok": true})");
    EXPECT_FALSE(decisions.items || decisions.decided || decisions.today || decisions.logN);
    auto ads = decode<AdsBoardFeed>(R"({"ok": true})");
    EXPECT_FALSE(ads.spend || ads.installs || ads.countries || ads.keywords || ads.window);
}

// The key is spelled like the JSON literal but takes part in decoding, encoding and comparison
// like other text. A null value and a missing key both leave it unset, while false is refused.
TEST(DecisionRecords, TheKeyNamedNullIsAnOrdinaryTextField) {
    EXPECT_EQ(decode<DecisionItem>(item(R"("null":"x")")).null, "x");
    EXPECT_FALSE(decode<DecisionItem>(item(R"("null":null)")).null);
    EXPECT_FALSE(decode<DecisionItem>(item("")).null);
    EXPECT_TRUE(failure<DecisionItem>(item(R"("null":false)")));
    DecisionItem withNull = decode<DecisionItem>(item(R"("null":"x")"));
    EXPECT_EQ(FeedRecord::encode(withNull)["null"], "x");
    EXPECT_NE(withNull, decode<DecisionItem>(item("")));
}

TEST(DecisionRecords, ItemsDecodeEveryFieldAndFailOnAnyBadOne) {
    auto full = decode<DecisionItem>(item(R"("from":"rule","cost":"$40/week; capped","reversible":"yes, any time",
        "confidence":"high because","found":["CPA fell 20%"],"plan":"Raise to $2","missing":["loss cap"],
        "path":"/tmp/p.md","age":15,"prediction":{"choice":"later","n":3,"of":5,"because":"similar bids"},
        "stars":4,"cc":"us","count":2,"source":"Ads report","from_rank":12,"to_rank":null,"pop":44,"cols":[1,2,3])"));
    EXPECT_EQ(full.from, "rule");
    // The prediction's members in order are the choice, n, of and the reason; 3 and 5 are easy to
    // swap, as both are plain integers.
    EXPECT_EQ(full.prediction, (Prediction{"later", 3, 5, "similar bids"}));
    EXPECT_EQ(full.cols, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(full.fromRank, 12);
    EXPECT_FALSE(full.toRank);
    // A round trip through JSON must give back an equal record. A member that was decoded but not
    // encoded, or written under another key, would be lost on the way and break the equality.
    EXPECT_EQ(FeedRecord::decode<DecisionItem>(FeedRecord::encode(full)), full);

    struct Case {
        const char* name;
        std::string json;
        const char* failsAt;  // nullptr: decodes
    };
    // `kind` is free text, so "other" decodes. The remaining rows each have one fault, and the
    // path leads to it through nested records and lists: a text in second place of `cols` gives
    // `items[0].cols[1]`.
    const Case cases[] = {
        {"kind other", R"({"ok":true,"items":[)" + item("", "other") + "]}", nullptr},
        {"without src", R"({"ok":true,"items":[{"id":"d","app":"1","kind":"fix","title":"t","date":"d"}]})",
         "items[0].src"},
        {"prediction without because",
         R"({"ok":true,"items":[)" + item(R"("prediction":{"choice":"approve","n":1,"of":2})") + "]}",
         "items[0].prediction.because"},
        {"cols with text", R"({"ok":true,"items":[)" + item(R"("cols":[1,"2"])") + "]}", "items[0].cols[1]"},
        {"decided without title", R"({"ok":true,"decided":[{"at":"2026-03-01T10:00:00","id":"d","choice":"approve"}]})",
         "decided[0].title"},
        {"log_n as text", R"({"ok":true,"log_n":"4"})", "log_n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<DecisionsFeed>(c.json, c.failsAt);
    }

    auto decided = decode<DecidedRow>(R"({"at":"2026-03-01T10:00:00Z","id":"d","choice":"approve","title":"t"})");
    EXPECT_FALSE(decided.readOn);
}

TEST(DecisionRecords, DecideResultIsTheEnvelope) {
    EXPECT_TRUE(decode<DecideResult>(R"({"ok": true})").ok);
    // A reply that carries `error` but no `ok` is refused for the missing key, and that is what
    // the message names.
    auto message = failure<DecideResult>(R"({"error": "x"})");
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("at ok: the key is missing"), std::string::npos);
}

TEST(DecisionRecords, AdsBoardKeywordsAreAMapOfCountryToRows) {
    auto board = decode<AdsBoardFeed>(R"({"ok":true,"window":["2026-02-25","2026-03-03"],"rev":null,
        "rev_complete":false,"countries":[],
        "keywords":{"us":[{"term":"sleep","spend":12.5,"installs":3,"rank":7},
                          {"term":"nap","spend":2,"installs":0,"rank_day":"2026-11-17"}],
                    "de":[]}})");
    EXPECT_TRUE(board.countries->empty());
    ASSERT_TRUE(board.keywords);
    // The size counts countries, not keywords. "de" has an empty list and still counts as an
    // entry, which is read again further down.
    ASSERT_EQ(board.keywords->size(), 2u);
    const auto& us = board.keywords->at("us");
    ASSERT_EQ(us.size(), 2u);
    // The rank of 7 is the last of the values given; the two unset places before it belong to
    // optional members this keyword does not send.
    EXPECT_EQ(us[0], (AdsKeyword{"sleep", 12.5, 3, std::nullopt, std::nullopt, 7}));
    EXPECT_EQ(us[1].id(), "nap");
    // A rank day can come without a rank. The day is kept, so a reader must not take a set day as
    // proof that there is a rank.
    EXPECT_FALSE(us[1].rank);
    EXPECT_EQ(us[1].rankDay, "2026-11-17");
    EXPECT_TRUE(board.keywords->at("de").empty());
    EXPECT_EQ(board.revComplete, false);

    struct Case {
        const char* name;
        std::string json;
        const char* failsAt;
    };
    // In a path a map key follows a dot like a member, and a list position stands in brackets:
    // `keywords.us[0].spend`. A country must have a list, as null is refused there, and even an
    // empty list is no substitute for the map itself.
    const Case cases[] = {
        {"keyword without spend", R"({"ok":true,"keywords":{"us":[{"term":"a","installs":1}]}})", "keywords.us[0].spend"},
        {"map entry null", R"({"ok":true,"keywords":{"us":null}})", "keywords.us"},
        {"map given a list", R"({"ok":true,"keywords":[]})", "keywords"},
        {"country installs 1.5", R"({"ok":true,"countries":[{"cc":"us","spend":1,"installs":1.5}]})",
         "countries[0].installs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<AdsBoardFeed>(c.json, c.failsAt);
    }

    auto country = decode<AdsCountry>(R"({"cc":"us","spend":10,"installs":4,"paying":1})");
    // The whole number 10 in the JSON is accepted where the record holds a decimal. The reverse is
    // not true, as `installs` of 1.5 fails in the table above.
    EXPECT_EQ(country, (AdsCountry{"us", 10.0, 4, std::nullopt, 1}));
    EXPECT_EQ(country.id(), "us");
}

}  // namespace
