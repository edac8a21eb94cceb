/*
 * Feeds literal JSON replies to the rating record types and checks what comes out: which keys may
 * be missing or null, how row ids are built, and where decoding stops. Replies that must decode go
 * through decode, those that must not through failure, and tables that also pin the failing path
 * through expectDecoding. The tests share no state, so each can run alone and in any order.
 */
#include <gtest/gtest.h>

#include "feeds/FeedTestSupport.h"
#include "feeds/RatingRecords.h"

using FeedTest::decode;
using FeedTest::failure;

namespace {

TEST(RatingRecords, WatchReplyFromAnEmptyDatabase) {
    auto feed = decode<WatchFeed>(R"({"ok": true, "days": 30, "rows": [], "ours": null, "rivals": 0, "countries": 0})");
    EXPECT_EQ(feed.days, 30);
    EXPECT_TRUE(feed.rows && feed.rows->empty());
    // Absent keys and an explicit null ("ours") end up the same: an empty optional. The empty
    // "rows" array differs, since it is a present list of length zero.
    EXPECT_FALSE(feed.day || feed.cc || feed.since || feed.gap || feed.gapName || feed.ours);
    EXPECT_EQ(feed.rivals, 0);
}

TEST(RatingRecords, WatchRowsAreIdentifiedByAppAndStorefront) {
    auto feed = decode<WatchFeed>(R"({"ok":true,"day":"2026-03-04","days":30,"cc":"de","rivals":2,"countries":1,
        "rows":[{"app_id":"123","name":"Rival","cc":"de","points":[10,12,15,15,18,20,26],"gain":16,"pct":160,
                 "avg":4.5,"count":26,"ours":false},
                {"app_id":"123","name":"Rival","cc":"fr","points":[1,1,1,1,1,1,2],"gain":1,"pct":null,
                 "avg":null,"count":2,"ours":false}],
        "ours":{"app_id":"9","name":"9","cc":"de","points":[5,5,5,5,5,5,13],"gain":8,"pct":160,"avg":4.0,
                "count":13,"ours":true},
        "gap":2.0,"gap_name":"Rival","since":"2025-12-01"})");
    ASSERT_EQ(feed.rows->size(), 2u);
    // The app id alone would collide, because both rows are app "123". Joining it to the
    // storefront gives "123-de" and "123-fr".
    EXPECT_EQ((*feed.rows)[0].id(), "123-de");
    EXPECT_EQ((*feed.rows)[1].id(), "123-fr");
    EXPECT_NE((*feed.rows)[0], (*feed.rows)[1]);
    EXPECT_EQ((*feed.rows)[0].points.size(), 7u);
    EXPECT_FALSE((*feed.rows)[1].pct);
    EXPECT_TRUE(feed.ours->ours);
    EXPECT_EQ(feed.gap, 2.0);
}

TEST(RatingRecords, WatchRowRequiresItsSeriesFields) {
    // This row has no pct, avg or count and still decodes, so those three are optional while the
    // six keys here are the ones the cases below remove or spoil.
    const std::string full = R"("app_id":"1","name":"A","cc":"us","points":[1,2],"gain":1,"ours":false)";
    struct Case {
        const char* name;
        std::string row;
        const char* failsAt;
    };
    // The expected path counts from zero and goes down to the element: the null in [1,null] is
    // reported at rows[0].points[1], not at the list. A gain of 0.5 is refused rather than
    // rounded.
    const Case cases[] = {
        {"complete", "{" + full + "}", nullptr},
        {"without name", R"({"app_id":"1","cc":"us","points":[1],"gain":0,"ours":false})", "rows[0].name"},
        {"without points", R"({"app_id":"1","name":"A","cc":"us","gain":0,"ours":false})", "rows[0].points"},
        {"null point", R"({"app_id":"1","name":"A","cc":"us","points":[1,null],"gain":0,"ours":false})",
         "rows[0].points[1]"},
        {"gain as number", R"({"app_id":"1","name":"A","cc":"us","points":[1],"gain":0.5,"ours":false})",
         "rows[0].gain"},
        {"ours null", R"({"app_id":"1","name":"A","cc":"us","points":[1],"gain":0,"ours":null})", "rows[0].ours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<WatchFeed>(R"({"ok":true,"rows":[)" + c.row + "]}", c.failsAt);
    }
}

TEST(RatingRecords, RivalsAndRatingsWithoutStoredRatings) {
    auto rivals = decode<RivalsFeed>(R"({"app_id":"9","cc":"us","ok":true,"rows":[
        {"app_id":"9","avg":4.4,"count":120,"count_30d":null,"count_7d":3,"day":"2026-03-04",
         "history":[{"avg":4.4,"count":117,"day":"2026-02-25"},{"avg":4.4,"count":120,"day":"2026-03-04"}],
         "name":"Mine","ours":true},
        {"app_id":"77","avg":null,"count":null,"count_30d":null,"count_7d":null,"day":null,"history":[],
         "name":null,"ours":false}]})");
    ASSERT_EQ(rivals.rows->size(), 2u);
    const RivalRow& bare = (*rivals.rows)[1];
    // The values are given by position, so reordering the fields of RivalRow changes what this
    // compares. "history":[] must give an empty vector, not an empty optional.
    EXPECT_EQ(bare, (RivalRow{"77", std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt, std::vector<RatingPoint>{}}));
    EXPECT_EQ(bare.id(), "77");
    EXPECT_EQ((*rivals.rows)[0].history->back(), (RatingPoint{"2026-03-04", 4.4, 120}));
    EXPECT_TRUE(failure<RivalsFeed>(R"({"ok":true,"rows":[{"app_id":"1"}]})"));  // "ours" is required

    auto none = decode<RatingsFeed>(R"({"app_id":"9","avg":null,"countries":[],"name":null,"ok":true,"total":0,
        "total_7d":0})");
    EXPECT_TRUE(none.countries->empty());
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.total7d, 0);
    EXPECT_FALSE(none.avg);

    // "avg":4 is written as an integer and must still read as the double 4.0.
    auto one = decode<RatingsFeed>(R"({"ok":true,"total":5,"countries":[{"cc":"us","day":"2026-03-04","avg":4,
        "count":5,"count_7d":null,"count_30d":2,"avg_30d":-0.125,"history":[{"day":"2026-03-04","avg":4,"count":5}]}]})");
    const CountryRating& us = (*one.countries)[0];
    EXPECT_EQ(us.id(), "us");
    EXPECT_EQ(us.avg, 4.0);
    EXPECT_EQ(us.avg30d, -0.125);
    EXPECT_FALSE(us.count7d);
    EXPECT_TRUE(failure<RatingsFeed>(R"({"ok":true,"countries":[{"day":"2026-03-04"}]})"));
    // A single incomplete point, here one with just an average, fails the whole reply even though
    // it sits two lists deep.
    EXPECT_TRUE(failure<RatingsFeed>(R"({"ok":true,"countries":[{"cc":"us","history":[{"avg":4}]}]})"));
}

}  // namespace
