/*
 * Checks the per-country records: the countries table, the new-country feed and the seed phrases.
 * Whole replies are decoded and compared with hand-built rows, then required keys are dropped or
 * set to null one at a time to see where decoding stops. The app records are included for the rank
 * point, which is encoded beside a row of the same shape to show that each keeps its own keys.
 */
#include <gtest/gtest.h>

#include "feeds/AppRecords.h"
#include "feeds/CountryRecords.h"
#include "feeds/FeedTestSupport.h"

using FeedTest::decode;
using FeedTest::failure;

namespace {

TEST(CountryRecords, CountriesReplyWithTheNullsTheEngineSends) {
    auto feed = decode<CountriesFeed>(R"({"ok":true,"window":null,"rank_day":"2026-03-04","rev_complete":null,"rows":[
        {"cc":"us","keywords":40,"top10":6,"entered":1,"left":0,"stars":4.6,"ratings":1200,
         "spend":null,"rev":null,"installs":null,"paying":null},
        {"cc":"at","keywords":3,"top10":null,"entered":null,"left":null,"stars":null,"ratings":null,
         "spend":null,"rev":null,"installs":null,"paying":null}]})");
    EXPECT_FALSE(feed.window || feed.revComplete);
    EXPECT_EQ(feed.rankDay, "2026-03-04");
    ASSERT_EQ(feed.rows->size(), 2u);
    // Members in braces follow the record's order, not the reply's: the two empty places after the
    // keyword count come before the top-ten count of 6. The 0 near the end is a real value from
    // `left`, unlike the nulls.
    EXPECT_EQ((*feed.rows)[0], (CountryRow{"us", 40, std::nullopt, std::nullopt, 6, 1, 0, 4.6, 1200}));
    // Members not listed take their defaults, so this equality holds only if every null in the
    // second row was read as unset.
    EXPECT_EQ((*feed.rows)[1], (CountryRow{"at", 3}));
    EXPECT_EQ((*feed.rows)[1].id(), "at");
}

TEST(CountryRecords, RequiredKeysOfEveryRow) {
    struct Case {
        const char* name;
        std::string json;
        const char* failsAt;
    };
    // `keywords` is required in each row, and a null counts the same as a missing key: both fail
    // at `rows[0].keywords`. A list of the wrong type fails at its first bad element, here
    // `window[0]`.
    const Case cases[] = {
        {"country row without keywords", R"({"ok":true,"rows":[{"cc":"us"}]})", "rows[0].keywords"},
        {"country row keywords null", R"({"ok":true,"rows":[{"cc":"us","keywords":null}]})", "rows[0].keywords"},
        {"window of numbers", R"({"ok":true,"window":[1,2]})", "window[0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<CountriesFeed>(c.json, c.failsAt);
    }
    // Each seed is complete except for one key, so the path can only name that key. An empty
    // `terms` list is acceptable, as the first two rows rely on it, but a null one is not.
    const Case seeds[] = {
        {"seed without kind", R"({"ok":true,"seeds":[{"cc":"de","same":true,"terms":[]}]})", "seeds[0].kind"},
        {"seed without same", R"({"ok":true,"seeds":[{"kind":"country","cc":"de","terms":[]}]})", "seeds[0].same"},
        {"seed without terms", R"({"ok":true,"seeds":[{"kind":"country","cc":"de","same":true}]})", "seeds[0].terms"},
        {"seed terms null", R"({"ok":true,"seeds":[{"kind":"country","cc":"de","same":true,"terms":null}]})",
         "seeds[0].terms"},
    };
    // The record type is a template argument of `expectDecoding`, so seeds need a loop of their
    // own and cannot join the table above.
    for (const auto& c : seeds) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<SeedsFeed>(c.json, c.failsAt);
    }
    // Rows without a country must be refused in both lists; here only the failure itself is
    // checked, not the path.
    EXPECT_TRUE(failure<NewCountryFeed>(R"({"ok":true,"sold":[{"ratings":3}]})"));
    EXPECT_TRUE(failure<NewCountryFeed>(R"({"ok":true,"ads":[{"spend":3}]})"));
}

TEST(CountryRecords, NewCountryAndSeeds) {
    auto fresh = decode<NewCountryFeed>(R"({"ok":true,"window":null,"tracked":3,"ads":[],"sold":[
        {"cc":"fr","ratings":40},{"cc":"it","ratings":null}]})");
    EXPECT_EQ(fresh.tracked, 3);
    EXPECT_TRUE(fresh.ads->empty());
    // A null rating does not drop the row: Italy stays in the list with its count unset.
    EXPECT_EQ((*fresh.sold)[1], (NewSoldRow{"it", std::nullopt}));
    // The same shape as a rank point, under its own keys.
    EXPECT_EQ(FeedRecord::encode((*fresh.sold)[0]), (Engine::Value{{"cc", "fr"}, {"ratings", 40}}));
    EXPECT_EQ(FeedRecord::encode(RankPoint{"2026-03-04", 40}), (Engine::Value{{"day", "2026-03-04"}, {"rank", 40}}));

    auto ad = decode<NewAdRow>(R"({"cc":"jp","spend":12.5,"rev":null,"installs":4})");
    // The gap in third place is the null `rev`, and the 4 after it is `installs`; shifting the
    // members of the record would silently change what these braces mean.
    EXPECT_EQ(ad, (NewAdRow{"jp", 12.5, std::nullopt, 4}));

    auto seeds = decode<SeedsFeed>(R"({"ok":true,"cc":"xx","lang":null,"seeds":[
        {"kind":"country","cc":"us","lang":"en-US","same":false,"terms":["sleep","white noise"]}]})");
    // The feed and each seed have a language of their own. A null one on the feed leaves the
    // seed's "en-US" untouched.
    EXPECT_FALSE(seeds.lang);
    ASSERT_EQ(seeds.seeds->size(), 1u);
    EXPECT_EQ((*seeds.seeds)[0], (Seed{"country", "us", "en-US", false, {"sleep", "white noise"}}));
}

}  // namespace
