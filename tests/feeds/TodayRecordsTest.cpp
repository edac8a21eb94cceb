/*
 * Checks the records behind the daily overview: a feed holding a list of events and a list of app
 * cards. Ids are worked out from other fields, while equality compares the contents too, so a card
 * can change and keep its identity. One bad entry in either list fails the whole feed.
 */
#include <gtest/gtest.h>

#include "feeds/FeedTestSupport.h"
#include "feeds/TodayRecords.h"

using FeedTest::decode;
using FeedTest::failure;

namespace {

const char* kAdsEvent = R"({"kind": "ads", "app": "Sample App B", "app_id": "sample-b", "cc": "il",
    "term": "budget planner", "pop": 38, "spend": 42.1, "rev": 61.5, "roas": 1.46, "rank": 4, "rank_tracked": true})";

const char* kApp = R"({"app_id":"sample-b","slug":"b","name":"Sample App B","cc":"il","top10":3,"tracked":20})";

TEST(TodayRecords, OkAlone) {
    auto feed = decode<TodayFeed>(R"({"ok": true})");
    EXPECT_FALSE(feed.day || feed.events || feed.apps);
}

TEST(TodayRecords, EventIdentityIsComputedFromKindAppCountryAndTerm) {
    auto event = decode<TodayEvent>(kAdsEvent);
    EXPECT_EQ(event.id(), "ads-sample-b-il-budget planner");
    EXPECT_FALSE(event.from || event.to);
    EXPECT_EQ(event.roas, 1.46);
    EXPECT_EQ(event.rankTracked, true);

    // Only the kind has a say in the new id here. Clearing the spend leaves no trace in it, just
    // as the changed popularity below leaves the id alone but makes the two events unequal.
    TodayEvent rank = event;
    rank.kind = "rank";
    rank.spend.reset();
    EXPECT_EQ(rank.id(), "rank-sample-b-il-budget planner");
    TodayEvent sameCard = event;
    sameCard.pop = 40;
    EXPECT_EQ(sameCard.id(), event.id());
    EXPECT_NE(sameCard, event);
    // The id is not a stored key.
    EXPECT_FALSE(FeedRecord::encode(event).contains("id"));
}

TEST(TodayRecords, OneMalformedCardFailsTheOverview) {
    struct Case {
        const char* name;
        std::string json;
        const char* failsAt;  // nullptr: decodes
    };
    const std::string event = kAdsEvent, app = kApp;
    // The first case joins the two sample objects into one feed as the passing baseline. In the
    // others one key is missing or has the wrong type: 1 and "false" are both refused where a
    // boolean is expected.
    const Case cases[] = {
        {"whole feed", R"({"ok":true,"day":"2026-03-04","events":[)" + event + "],\"apps\":[" + app + "]}", nullptr},
        {"app without top10", R"({"ok":true,"apps":[{"app_id":"a","slug":"a","name":"A","cc":"us","tracked":2}]})",
         "apps[0].top10"},
        {"event without term", R"({"ok":true,"events":[{"kind":"rank","app":"A","app_id":"a","cc":"us"}]})",
         "events[0].term"},
        {"event rank_tracked 1", R"({"ok":true,"events":[{"kind":"ads","app":"A","app_id":"a","cc":"us","term":"t",
          "rank_tracked":1}]})", "events[0].rank_tracked"},
        {"app rev_complete text", R"({"ok":true,"apps":[{"app_id":"a","slug":"a","name":"A","cc":"us","top10":0,
          "tracked":0,"rev_complete":"false"}]})", "apps[0].rev_complete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<TodayFeed>(c.json, c.failsAt);
    }
}

TEST(TodayRecords, AppCards) {
    auto card = decode<TodayApp>(kApp);
    EXPECT_EQ(card.top10, 3);
    EXPECT_FALSE(card.since || card.stars || card.spend || card.revComplete);
    // The country is not part of an app card's id, although it is part of an event's. Two cards of
    // one app in different countries therefore share an id and still compare as different.
    TodayApp elsewhere = card;
    elsewhere.cc = "us";
    EXPECT_EQ(elsewhere.id(), card.id());
    EXPECT_NE(elsewhere, card);

    auto joined = decode<TodayApp>(R"({"app_id":"a","slug":"a","name":"A","cc":"us","top10":1,"tracked":4,
        "spend":120,"rev":140,"rev_complete":false,"new_ratings":2})");
    // The reply writes 120 without a decimal point, and it must still fill the floating-point
    // field.
    EXPECT_EQ(joined.spend, 120.0);
    EXPECT_EQ(joined.revComplete, false);
    EXPECT_EQ(joined.newRatings, 2);
}

}  // namespace
