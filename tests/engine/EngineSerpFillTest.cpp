/*
 * Checks the filling-in of search result pages for one app and country. Each test prepares tracked
 * terms, stored rows and scripted store results through the fixture, calls fill, and then reads
 * the serp and ranks tables as well as the reply's counters. With an empty term list the engine
 * picks the candidates itself; with a given list it takes those terms. Several tests block the
 * store search first, so that results come from the shallower web page, for which other rules on
 * ranks and stored pages hold.
 */
#include <gtest/gtest.h>

#include "engine/EngineJson.h"
#include "engine/EngineRanks.h"
#include "engine/RankTrackingFixture.h"

using Engine::Value;

namespace {

class SerpFill : public RankTracking {
protected:
    // The defaults suit tests that run to the end: a default-made stop_token can never report a
    // stop.
    Value fill(const std::vector<std::string>& terms, std::int64_t maxCount, const Engine::Progress& progress = {},
               std::stop_token stop = {}) {
        return Engine::serpFill(*db, "123", "us", terms, maxCount, progress, stop);
    }
};

TEST_F(SerpFill, GivenTermsGetPagesAndTrackedOnesTodaysRank) {
    track({"photo", "editor", "collage"});
    temp.seed("INSERT INTO ranks VALUES ('{day:0}','123','us','photo',9,50);");
    // Forty ids from 500 to 539, none of them 123, make a deep list that the app is truly absent
    // from.
    std::vector<std::string> forty;
    for (int i = 0; i < 40; ++i) forty.push_back(std::to_string(500 + i));
    results = {{"photo", {"1", "2", "123"}}, {"editor", forty}, {"untracked term", {"123"}}, {"collage", {"7", "123"}}};

    // After trimming, lower-casing, joining inner spaces, and dropping blanks and duplicates, six
    // entries become four: photo, editor, untracked term and collage.
    Value reply = fill({"Photo", "  PHOTO\t", "editor", "Untracked   Term", "", "collage"}, 500);
    EXPECT_EQ(Engine::json(reply),
              R"({"app_id":"123","cc":"us","due":4,"errors":0,"filled":4,"missing":4,"ok":true})");
    // Every filled term gets a page, tracked or not.
    EXPECT_EQ(temp.rows("SELECT term FROM serp ORDER BY term"),
              (std::vector<std::string>{"collage", "editor", "photo", "untracked term"}));
    // photo keeps the rank the daily check gave it; the untracked term gets none.
    EXPECT_EQ(temp.rows("SELECT term, rank, results FROM ranks ORDER BY term"),
              (std::vector<std::string>{"collage|2|2", "editor|null|40", "photo|9|50"}));
    // The ids come back as JSON numbers, and values the store did not give are stored as null.
    EXPECT_EQ(temp.rows("SELECT top FROM serp WHERE term='collage'"),
              (std::vector<std::string>{R"([{"id":7,"name":"App 7","rating":null,"ratings":null,"seller":null},)"
                                        R"({"id":123,"name":"App 123","rating":null,"ratings":null,"seller":null}])"}));
}

TEST_F(SerpFill, ShallowMissesAndFailuresGetNoRank) {
    track({"a", "b", "c"});
    results = {{"a", {"123"}}, {"b", {"9"}}};
    throttled = {"c"};
    // The block ends an hour after the fixture's current time, so it is in force during the fill.
    Engine::storeSearchBlockedUntil.store(clock.now() + std::chrono::hours(1));
    Value reply = fill({}, 500);
    EXPECT_EQ(reply["filled"], 2);
    EXPECT_EQ(reply["errors"], 1);
    // a is found first and ranked 1. b's short list lacks the app, which proves nothing about its
    // real rank, so no row is written, unlike the null row for a forty-deep list. c failed and
    // leaves neither rank nor page.
    EXPECT_EQ(temp.rows("SELECT term, rank FROM ranks"), (std::vector<std::string>{"a|1"}));
    EXPECT_EQ(temp.rows("SELECT term FROM serp ORDER BY term"), (std::vector<std::string>{"a", "b"}));
}

// A web page that shows no app fills nothing in: the page stored before,
// even today's, keeps its leading apps and difficulty.
TEST_F(SerpFill, AWebPageWithoutAppsKeepsTheStoredResultPage) {
    track({"a", "b", "c"});
    results = {{"b", {"9"}}};
    temp.seed("INSERT INTO serp VALUES ('{day:0}','us','a','[{\"name\":\"Lead\"}]',45.0),"
              "('{day:-8}','us','c','[{\"name\":\"Lead\"}]',20.0);");
    Engine::storeSearchBlockedUntil.store(clock.now() + std::chrono::hours(1));

    Value reply = fill({"a", "b", "c"}, 500);
    // An empty web page does not count as an error.
    EXPECT_EQ(reply["errors"], 0);
    // withDays replaces the placeholder inside the query, so the second column is 1 for a page of
    // today. a and c keep their seeded difficulty, and c also its old day; b alone gets a new
    // page.
    EXPECT_EQ(temp.rows(TestKit::withDays("SELECT term, day='{day:0}', difficulty FROM serp ORDER BY term, day")),
              (std::vector<std::string>{"a|1|45.0", "b|1|0.0", "c|0|20.0"}));
    EXPECT_TRUE(temp.rows("SELECT term FROM ranks").empty());
}

TEST_F(SerpFill, CandidatesAreTrackedTermsWithoutARecentPage) {
    track({"kept", "old", "none"});
    // A page seven days old still counts as recent, one of eight days does not, and a page of
    // another country does not help. That leaves old and none as candidates.
    temp.seed("INSERT INTO serp VALUES ('{day:-7}','us','kept','[]',1), ('{day:-8}','us','old','[]',1),"
              " ('{day:0}','de','none','[]',1);");
    // The cases build on each other and must keep their order. missing counts all candidates and
    // due those within the limit: with a limit of 1, none is searched first, so the next case
    // finds just old, and the last finds nothing.
    struct Case {
        std::int64_t max;
        std::string reply;
        std::vector<std::string> searched;
    } cases[] = {
        {0, R"({"app_id":"123","cc":"us","due":0,"errors":0,"filled":0,"missing":2,"ok":true})", {}},
        {1, R"({"app_id":"123","cc":"us","due":1,"errors":0,"filled":1,"missing":2,"ok":true})", {"none"}},
        {500, R"({"app_id":"123","cc":"us","due":1,"errors":0,"filled":1,"missing":1,"ok":true})", {"old"}},
        {500, R"({"app_id":"123","cc":"us","due":0,"errors":0,"filled":0,"missing":0,"ok":true})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The search log grows over the whole test, so each case compares what was added after
        // this size.
        auto before = searched().size();
        std::vector<std::int64_t> totals;
        EXPECT_EQ(Engine::json(fill({}, c.max, [&](std::int64_t, std::int64_t total) { totals.push_back(total); })),
                  c.reply);
        auto all = searched();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.searched);
        // Progress is reported once more than there are searches: two calls for one search, and
        // one call even when nothing is due.
        EXPECT_EQ(totals.size(), c.searched.size() + 1);
    }
}

TEST_F(SerpFill, WritesEveryTwentyFiveAndLosesNothingOnCancel) {
    std::vector<std::string> terms;
    for (int i = 0; i < 60; ++i) terms.push_back("k" + std::to_string(100 + i));
    track(terms);
    // A second connection sees committed rows only, which shows when each batch is really written.
    auto reader = temp.open();
    std::stop_source stop;
    std::map<std::int64_t, std::int64_t> written;
    auto progress = [&](std::int64_t done, std::int64_t) {
        written[done] = reader->scalar("SELECT COUNT(*) FROM serp").get<std::int64_t>();
        // The stop is requested from within the callback, after the thirtieth term is done.
        if (done == 30) stop.request_stop();
    };
    EXPECT_THROW(fill({}, 500, progress, stop.get_token()), Engine::Cancelled);
    // Pages are held back until 25 are ready. At 30 the last five are still pending, and
    // cancelling writes them before Cancelled is thrown, so the totals below are 30.
    EXPECT_EQ(written[24], 0);
    EXPECT_EQ(written[25], 25);
    EXPECT_EQ(written[30], 25);
    EXPECT_EQ(reader->scalar("SELECT COUNT(*) FROM serp"), 30);
    EXPECT_EQ(reader->scalar("SELECT COUNT(*) FROM ranks"), 30);
}

}  // namespace
