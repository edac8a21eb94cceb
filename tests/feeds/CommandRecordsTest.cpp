/*
 * Decodes the replies of the hint, discover and write commands and pins down which keys a record
 * insists on and which it leaves unset. Each test builds its replies inline and shares nothing
 * with the others. Lists are checked for size before an element is read, and bad replies go
 * through `failure`, which yields the message when decoding fails.
 */
#include <gtest/gtest.h>

#include "feeds/CommandRecords.h"
#include "feeds/FeedTestSupport.h"

using FeedTest::decode;
using FeedTest::failure;

namespace {

TEST(CommandRecords, HintsKeepTheServicesWordsAndItsFailureLine) {
    auto empty = decode<HintsFeed>(R"({"ok":true,"prefix":"sleep","hints":[]})");
    ASSERT_TRUE(empty.hints);
    EXPECT_TRUE(empty.hints->empty());

    // A timed-out lookup arrives inside a reply that says ok, as a hint whose term is the error
    // line. The record passes it on unchanged, so code that shows hints has to tell such a line
    // from a real phrase.
    auto failed = decode<HintsFeed>(
        R"({"ok":true,"prefix":"sleep","hints":[{"term":"ERROR: The request timed out.","popularity":null}]})");
    ASSERT_EQ(failed.hints->size(), 1u);
    EXPECT_EQ((*failed.hints)[0], (Hint{"ERROR: The request timed out.", std::nullopt}));

    auto hint = decode<Hint>(R"({"term":"Sleep Sounds","popularity":{"pop100":40,"measured":true}})");
    // The id is the term with its capitals kept, not a lower-case form of it.
    EXPECT_EQ(hint.id(), "Sleep Sounds");
    EXPECT_EQ(hint.popularity->pop100, 40);
    EXPECT_TRUE(failure<HintsFeed>(R"({"ok":true,"hints":[{"popularity":null}]})"));
}

TEST(CommandRecords, DiscoverRowsNeedTrackedAndIgnoreChecked) {
    auto feed = decode<DiscoverFeed>(R"({"ok":true,"app_id":"1","cc":"us","prefix":"sleep","rows":[
        {"term":"sleep","pop":55,"difficulty":31.4,"tracked":true,"checked":false},
        {"term":"sleep sounds","pop":null,"difficulty":null,"tracked":false,"rank":null}]})");
    ASSERT_EQ(feed.rows->size(), 2u);
    // The first row has no `rank` key and the second has a null one; both end up unset. `checked`
    // is sent by the first row alone and has no effect on the result.
    EXPECT_EQ((*feed.rows)[0], (DiscoverRow{"sleep", 55, 31.4, true, std::nullopt}));
    EXPECT_EQ((*feed.rows)[1], (DiscoverRow{"sleep sounds", std::nullopt, std::nullopt, false, std::nullopt}));

    // The first row is complete, so the path must point at index 1, the second row. A missing
    // `tracked` is an error and is not read as false.
    auto message = failure<DiscoverFeed>(R"({"ok":true,"rows":[{"term":"a","tracked":true},{"term":"b"}]})");
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("rows[1].tracked"), std::string::npos) << *message;

    // The id is the term alone while equality also looks at the popularity: 10 and 11 give two
    // unequal rows with one id, so a changed row can still be matched to its old self.
    DiscoverRow a{"sleep", 10, std::nullopt, false, std::nullopt}, b{"sleep", 11, std::nullopt, false, std::nullopt};
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
}

TEST(CommandRecords, CommandResultsReadOnlyTheirOwnKeys) {
    auto tracked = decode<TrackOut>(R"({"added":2,"dropped":0,"ok":true,"tracked":7})");
    EXPECT_EQ(tracked.added, 2);
    // A missing count stays unset and is not turned into 0, which would read as "nothing was
    // added".
    auto untracked = decode<TrackOut>(R"({"ok":true})");
    EXPECT_FALSE(untracked.added);
    auto noted = decode<TrackOut>(R"({"note":"x","ok":true,"term":"a"})");
    EXPECT_FALSE(noted.added);

    // One record serves the replies of different steps. The app step fills name and country and
    // leaves the counts unset; the ranks step below does the reverse, so a reader must test a
    // member before using it.
    auto app = decode<AddStepResult>(R"({"app_id":"12","cc":"de","icon":"https://i","name":"Sleep","ok":true,
        "ratings":310,"seller":"Quenfold","stars":4.6})");
    EXPECT_EQ(app.cc, "de");
    EXPECT_EQ(app.name, "Sleep");
    EXPECT_FALSE(app.checked || app.top10 || app.keywords || app.rivals || app.countries);
    auto ranks = decode<AddStepResult>(R"({"app_id":"12","checked":25,"ok":true,"top10":3})");
    EXPECT_EQ(ranks.checked, 25);
    EXPECT_EQ(ranks.top10, 3);
    EXPECT_FALSE(ranks.name);

    auto batch = decode<RanksResult>(
        R"({"checked":0,"due":0,"errors":0,"lookups":0,"ok":true,"shallow":0,"throttle_hits":0,"throttled":false})");
    EXPECT_EQ(batch.due, 0);
    EXPECT_EQ(batch.checked, 0);
    EXPECT_TRUE(failure<RanksResult>(R"({"ok":true,"due":"25"})"));

    auto copied = decode<TrackCountryResult>(R"({"cc":"at","keywords":14,"ok":true})");
    EXPECT_EQ(copied.keywords, 14);
}

}  // namespace
