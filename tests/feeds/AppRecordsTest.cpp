/*
 * Feeds literal JSON to the app records and compares what comes out with records built by hand.
 * Replies that must decode go through `decode`. Those that must not go through `failure`, or
 * through `expectDecoding`, which is also given the path of the value at fault. The first test
 * reads one full list reply, the second bends small replies one key at a time, and the last turns
 * added apps into rows and writes a row back to JSON.
 */
#include <gtest/gtest.h>

#include "feeds/AppRecords.h"
#include "feeds/FeedTestSupport.h"

using FeedTest::decode;
using FeedTest::failure;

namespace {

// A "list" reply as the engine writes it, keys sorted, with the extra keys
// the record does not read.
const char* kListReply = R"({"app_id":"1234","cc":"us","ok":true,"popularity_month":"2026-03-01",
 "stale":{"age_days":0,"is_stale":false,"newest_rank_day":"2026-03-04"},
 "terms":[
  {"difficulty":40,"difficulty_model":38.5,"history":[{"day":"2026-03-03","rank":5},{"day":"2026-03-04","rank":4}],
   "leader":"Sleep Cycle","note":null,"popularity":{"genres":null,"measured":true,"month":"2026-03-01","pop100":61,
   "pop5":null,"source":"console"},"rank":4,"rank_7d":9,"rank_day":"2026-03-04","source":"manual","tags":["core"],
   "term":"sleep tracker"},
  {"difficulty":null,"difficulty_model":null,"history":[{"day":"2026-03-04","rank":null}],"leader":null,"note":"try later",
   "popularity":null,"rank":null,"rank_7d":null,"rank_day":"2026-03-04","source":null,"tags":[],"term":"white noise"}]})";

// The two terms in the reply are opposites: the first has a value for nearly every key, the second
// is mostly nulls, so both the filled and the absent side of the optional members are covered.
TEST(AppRecords, ListReplyDecodesEveryDeclaredField) {
    auto list = decode<KWList>(kListReply);
    EXPECT_TRUE(list.ok);
    EXPECT_EQ(list.popularityMonth, "2026-03-01");
    // The braces follow the order of the record's members, not the sorted keys of the reply:
    // newest day, age in days, then the stale flag.
    EXPECT_EQ(list.stale, (RankFreshness{"2026-03-04", 0, false}));
    ASSERT_EQ(list.terms->size(), 2u);

    // Only the term is given in braces and the rest is assigned by name, which keeps the long
    // record readable. The comparison below is then made on the record as a whole.
    TrackedTerm ranked{"sleep tracker"};
    ranked.source = "manual";
    ranked.popularity = Popularity{"2026-03-01", 61, std::nullopt, std::nullopt, "console", true};
    ranked.rank = 4;
    ranked.rankDay = "2026-03-04";
    ranked.rank7d = 9;
    ranked.history = std::vector<RankPoint>{{"2026-03-03", 5}, {"2026-03-04", 4}};
    ranked.difficulty = 40.0;
    ranked.difficultyModel = 38.5;
    ranked.leader = "Sleep Cycle";
    ranked.tags = std::vector<std::string>{"core"};
    EXPECT_EQ((*list.terms)[0], ranked);

    // Checked but not found: a rank day without a rank, history ending without a rank.
    const TrackedTerm& missed = (*list.terms)[1];
    EXPECT_EQ(missed.rankDay, "2026-03-04");
    EXPECT_FALSE(missed.rank);
    EXPECT_FALSE(missed.history->back().rank);
    EXPECT_EQ(missed.note, "try later");
    EXPECT_FALSE(missed.popularity);
    EXPECT_FALSE(missed.difficulty);
    // An empty list is present but empty, which differs from a null one: `"tags":null` in the next
    // test leaves the member unset.
    EXPECT_TRUE(missed.tags && missed.tags->empty());
}

TEST(AppRecords, ListEdgeCases) {
    struct Case {
        const char* name;
        std::string json;
        // When set, this is the path to the value at fault: keys joined by dots, list positions
        // counted from zero. The second of two terms lacking its name gives `terms[1].term`.
        const char* failsAt;  // nullptr: decodes
    };
    // Types are strict but meaning is not checked. A whole number written 7.0 passes as a rank and
    // 7.5 does not, 1 is no substitute for true, and text is no substitute for a number. A rank of
    // -3 or a popularity of 250 still decodes.
    const Case cases[] = {
        {"ok alone", R"({"ok":true})", nullptr},
        {"one term without term", R"({"ok":true,"terms":[{"term":"a"},{"rank":1}]})", "terms[1].term"},
        {"rank 7.0", R"({"ok":true,"terms":[{"term":"a","rank":7.0}]})", nullptr},
        {"rank 7.5", R"({"ok":true,"terms":[{"term":"a","rank":7.5}]})", "terms[0].rank"},
        {"ok 1", R"({"ok":1})", "ok"},
        {"tags null", R"({"ok":true,"terms":[{"term":"a","tags":null}]})", nullptr},
        {"tags [null]", R"({"ok":true,"terms":[{"term":"a","tags":[null]}]})", "terms[0].tags[0]"},
        {"popularity null", R"({"ok":true,"terms":[{"term":"a","popularity":null}]})", nullptr},
        {"popularity pop100 text", R"({"ok":true,"terms":[{"term":"a","popularity":{"pop100":"61"}}]})",
         "terms[0].popularity.pop100"},
        {"stale age_days 1.5", R"({"ok":true,"stale":{"age_days":1.5}})", "stale.age_days"},
        {"values beyond their meaning", R"({"ok":true,"terms":[{"term":"","rank":-3,"rank_day":"soon",
          "popularity":{"pop100":250}}]})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<KWList>(c.json, c.failsAt);
    }

    auto bare = decode<KWList>(R"({"ok":true})");
    EXPECT_FALSE(bare.popularityMonth || bare.terms || bare.stale);
    // The table only tells whether a reply decodes; this looks at the values that result, 7 from
    // 7.0 and an unset member from a null or a missing key.
    auto only = decode<KWList>(R"({"ok":true,"terms":[{"term":"a","rank":7.0,"tags":null}]})");
    EXPECT_EQ((*only.terms)[0].rank, 7);
    EXPECT_FALSE((*only.terms)[0].tags);
    EXPECT_FALSE((*only.terms)[0].history);
}

TEST(AppRecords, AddedAppsBecomeAppRows) {
    auto feed = decode<AddedAppsFeed>(R"({"ok":true,"apps":[
        {"id":"1","name":null,"icon":"","cc":"de"},
        {"id":"2","name":"Sleep Well","icon":"https://x/i.png","cc":null}]})");
    ASSERT_EQ(feed.apps->size(), 2u);
    // With a null name the row shows the id instead, so app 1 is named "1". The empty icon stays
    // an empty text and does not become an absent one.
    EXPECT_EQ(AppRow::fromAdded((*feed.apps)[0]),
              (AppRow{"1", "added", "1", std::nullopt, "", std::nullopt, std::nullopt}));
    EXPECT_EQ(AppRow::fromAdded((*feed.apps)[1]),
              (AppRow{"2", "added", "Sleep Well", std::nullopt, "https://x/i.png", std::nullopt, std::nullopt}));
    EXPECT_TRUE(failure<AddedAppsFeed>(R"({"ok":true,"apps":[{"id":null}]})"));

    auto row = decode<AppRow>(R"({"id":"9","slug":"sample","name":"Demo","short":"D","off_sale":true,"aliases":["x"]})");
    EXPECT_EQ(row.shortName, "D");
    EXPECT_EQ(row.offSale, true);
    // `short` is a reserved word in C++, so the member has another name; encoding must still write
    // the key the JSON uses.
    EXPECT_EQ(FeedRecord::encode(row)["short"], "D");
}

}  // namespace
