/*
 * Checks the run that finds an app's place in the search results for its tracked keywords. A test
 * sets the tracked terms and the scripted results, starts the run, then compares the reply with
 * the rows in ranks and serp, the searches made and the pauses taken. The run searches term by
 * term and writes ranks and result pages in batches, with a lookup for the app details of each
 * batch. Throttling, a stop request or a failed lookup changes what is written.
 */
#include <gtest/gtest.h>

#include "support/TestKit.h"

#include "engine/EngineBoard.h"
#include "engine/EngineJson.h"
#include "engine/EngineRanks.h"
#include "engine/EngineValues.h"
#include "engine/RankTrackingFixture.h"

using Engine::Value;
using std::chrono::milliseconds;

namespace {

// Consecutive ids as text: ids(500, 25) gives "500" to "524", which leaves out the tracked app
// 123.
std::vector<std::string> ids(int first, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(std::to_string(first + i));
    return out;
}

class Ranks : public RankTracking {
protected:
    // db is read at each call, so a test that puts another database into it runs on that one.
    Value run(std::int64_t maxCount, const Engine::Progress& progress = {}, std::stop_token stop = {}) {
        return Engine::ranks(*db, "123", "us", maxCount, progress, stop);
    }
};

TEST_F(Ranks, WritesRankRowsAndMissingResultPages) {
    track({"alpha", "beta", "gamma", "delta"});
    // gamma has no entry here, and its search comes back with 0 results.
    results = {{"alpha", {"11", "22", "123", "44"}}, {"beta", ids(500, 25)}, {"delta", {"123"}}};
    // beta's page is six days old and reused; delta's is eight days old and replaced.
    temp.seed("INSERT INTO serp VALUES ('{day:-6}','us','beta','[]',1.0), ('{day:-8}','us','delta','[]',2.0);");

    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    Value reply = run(100000, [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });

    EXPECT_EQ(Engine::json(reply), R"({"checked":4,"due":4,"errors":0,"lookups":1,"ok":true,"shallow":0,)"
                                   R"("throttle_hits":0,"throttled":false})");
    // One report comes before the first term is done, then one after each term.
    EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // A null rank beside a result count means that the search was answered and the app wasn't in
    // it.
    EXPECT_EQ(temp.rows(TestKit::withDays("SELECT term, rank, results FROM ranks WHERE day='{day:0}' ORDER BY term")),
              (std::vector<std::string>{"alpha|3|4", "beta|null|25", "delta|1|1", "gamma|null|0"}));
    EXPECT_EQ(temp.rows(TestKit::withDays("SELECT term, top, difficulty FROM serp WHERE day='{day:0}' ORDER BY term")),
              (std::vector<std::string>{
                  R"(alpha|[{"id":11,"name":"App 11","rating":null,"ratings":null,"seller":null},)"
                  R"({"id":22,"name":"App 22","rating":null,"ratings":null,"seller":null},)"
                  R"({"id":123,"name":"App 123","rating":null,"ratings":null,"seller":null},)"
                  R"({"id":44,"name":"App 44","rating":null,"ratings":null,"seller":null}]|0.0)",
                  R"(delta|[{"id":123,"name":"App 123","rating":null,"ratings":null,"seller":null}]|0.0)",
                  "gamma|[]|0.0"}));
    // One lookup for the pages that were missing: alpha's, delta's and gamma's ids, not beta's.
    auto lookups = store.requests(Fakes::FakeAppStore::kLookup);
    ASSERT_EQ(lookups.size(), 1u);
    // 123 appears for both alpha and delta but is asked for once; gamma has no ids to add.
    EXPECT_EQ(lookups[0].value("id"), "11,22,123,44");
    EXPECT_EQ(pauses(), (std::vector<milliseconds>(4, milliseconds(300))));
}

TEST_F(Ranks, ShallowAnswersNeverClaimTheAppIsUnranked) {
    track({"alpha", "beta"});
    results = {{"alpha", {"9", "123"}}, {"beta", {"9", "10"}}};
    // With the search marked as blocked for an hour, the terms are answered from the web page,
    // which the reply counts as shallow.
    Engine::storeSearchBlockedUntil.store(clock.now() + std::chrono::hours(1));

    Value reply = run(100000);
    EXPECT_EQ(reply["shallow"], 2);
    EXPECT_EQ(reply["checked"], 2);
    // beta was checked, but its shallow answer lacks 123, so it gets no row rather than a null
    // rank. Its result page is written all the same.
    EXPECT_EQ(temp.rows("SELECT term, rank, results FROM ranks"), (std::vector<std::string>{"alpha|2|2"}));
    EXPECT_EQ(temp.rows("SELECT term FROM serp ORDER BY term"), (std::vector<std::string>{"alpha", "beta"}));
}

// A web page that shows no app says nothing of the leading apps: the stored
// result page and its difficulty stay, where a page with apps is replaced.
TEST_F(Ranks, AWebPageWithoutAppsKeepsTheStoredResultPage) {
    track({"alpha", "beta"});
    results = {{"beta", {"9", "123"}}};
    // Ten days is old enough for both pages to be replaced, so alpha's stays because the new
    // answer is empty, not because it is recent.
    temp.seed("INSERT INTO serp VALUES ('{day:-10}','us','alpha','[{\"name\":\"Old\"}]',45.0),"
              "('{day:-10}','us','beta','[]',30.0);");
    Engine::storeSearchBlockedUntil.store(clock.now() + std::chrono::hours(1));

    Value reply = run(100000);
    EXPECT_EQ(reply["shallow"], 2);
    EXPECT_EQ(temp.rows("SELECT term, rank FROM ranks"), (std::vector<std::string>{"beta|2"}));
    // The middle column is 1 for today's page. beta's old row stays beside the new one, while
    // alpha gets no new row.
    EXPECT_EQ(temp.rows(TestKit::withDays("SELECT term, day='{day:0}', difficulty FROM serp ORDER BY term, day")),
              (std::vector<std::string>{"alpha|0|45.0", "beta|0|30.0", "beta|1|0.0"}));
    // The board's difficulty is the page kept.
    EXPECT_EQ(Engine::list(*db, "123", "us")["terms"][0]["difficulty"], 45.0);
}

TEST_F(Ranks, MaximumCountCutsTheDueTerms) {
    track({"a", "b", "c", "d", "e"});
    // A negative maximum drops terms from the end: -1 of five leaves four, and -9 drops more than
    // there are and leaves none. Zero means no terms, not no limit.
    struct Case {
        std::int64_t max;
        std::int64_t due;
        std::vector<std::string> searched;
    } cases[] = {
        {0, 0, {}},
        {-1, 4, {"a", "b", "c", "d"}},
        {-9, 0, {}},
        {2, 2, {"a", "b"}},
        {100000, 5, {"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        // Each case starts without rank rows, so all five terms are due again whatever the case
        // before has written.
        temp.seed("DELETE FROM ranks;");
        // The list of searches grows over the cases, so its size before the run marks where this
        // case's searches begin.
        auto before = searched().size();
        Value reply = run(c.max);
        EXPECT_EQ(reply["due"], c.due);
        auto all = searched();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.searched);
    }
}

// The pause starts at 300 ms, doubles on a throttled term and shrinks to three quarters on the
// success after it. In the first case a takes it to 600, b brings it down to 450, and c and d
// raise it to 900 and 1800. b also ends the row of throttles, so c and d make two and the check
// goes on to e; in the second case a, b and c make three and it stops.
TEST_F(Ranks, ThrottlesSlowThePaceAndThreeInARowStop) {
    struct Case {
        const char* name;
        std::set<std::string> throttled;
        std::string reply;
        // a is asked four times: once through the search, whose 429 blocks it, then three times
        // through the web page. Later terms go straight to the page.
        std::vector<std::string> searched;  // each throttled term is asked three times by the web-page back-off
        std::vector<milliseconds> pauses;
        std::vector<std::string> rows;
    } cases[] = {
        {"throttle, success, throttle, throttle goes on",
         {"a", "c", "d"},
         R"({"checked":2,"due":5,"errors":3,"first_error":"HTTPError: HTTP Error 429: Too Many Requests","lookups":1,"ok":true,"shallow":2,"throttle_hits":3,"throttled":false})",
         {"a", "a", "a", "a", "b", "c", "c", "c", "d", "d", "d", "e"},
         {milliseconds(300), milliseconds(600), milliseconds(450), milliseconds(900), milliseconds(1800)},
         {"b|1", "e|1"}},
        {"three in a row stop the check",
         {"a", "b", "c"},
         R"({"checked":0,"due":5,"errors":3,"first_error":"HTTPError: HTTP Error 429: Too Many Requests","lookups":0,"ok":true,"shallow":0,"throttle_hits":3,"throttled":true})",
         {"a", "a", "a", "a", "b", "b", "b", "c", "c", "c"},
         {milliseconds(300), milliseconds(600), milliseconds(1200)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The block is kept outside the database and the case before leaves it set. Without this
        // reset the next a would skip the search and be asked three times instead of four.
        Engine::storeSearchBlockedUntil.store(std::chrono::system_clock::time_point::min());
        TestKit::TempDatabase fresh;
        db = fresh.open();
        for (const char* term : {"a", "b", "c", "d", "e"})
            fresh.seed(std::string("INSERT INTO tracked VALUES ('123','us','") + term + "','d','manual');");
        results = {{"b", {"123"}}, {"e", {"123"}}};
        throttled = c.throttled;
        auto before = searched().size();
        auto sleepsBefore = pauses().size();

        std::vector<std::pair<std::int64_t, std::int64_t>> progress;
        Value reply = run(100000, [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });
        EXPECT_EQ(Engine::json(reply), c.reply);
        auto all = searched();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.searched);
        auto slept = pauses();
        EXPECT_EQ(std::vector<milliseconds>(slept.begin() + static_cast<long>(sleepsBefore), slept.end()), c.pauses);
        EXPECT_EQ(fresh.rows("SELECT term, rank FROM ranks ORDER BY term"), c.rows);
        // Throttled terms count as done too, so the last report is 5 in the first case and 3 where
        // the check stops.
        EXPECT_EQ(progress.back().first, static_cast<std::int64_t>(c.pauses.size()));
    }
}

TEST_F(Ranks, WritesInBatchesBetweenSearches) {
    struct Case {
        const char* name;
        int terms;
        int idsPerTerm;   // distinct ids per term
        // At 2 ids per term the fiftieth term brings only 100 ids, so the number of terms triggers
        // the write. At 10 ids per term, 14 terms hold exactly 140, which is not yet more than
        // 140; the fifteenth brings 150.
        int flushAfter;   // the search after which the first batch is in the database
    } cases[] = {
        {"fifty pending terms", 60, 2, 50},
        {"more than 140 ids waiting for details", 20, 10, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDatabase fresh;
        db = fresh.open();
        results.clear();
        for (int i = 0; i < c.terms; ++i) {
            std::string term = "t" + std::to_string(100 + i);
            fresh.seed("INSERT INTO tracked VALUES ('123','us','" + term + "','d','manual');");
            // Steps of 1000 keep the ids of different terms apart, so the number of waiting ids is
            // simply terms times ids per term.
            results[term] = ids(1000 * (i + 1), c.idsPerTerm);
        }
        // A second connection sees only what has been committed, not what the run still holds
        // back.
        auto reader = fresh.open();
        std::map<std::int64_t, std::int64_t> written;  // rows in the database at each progress report
        Value reply = run(100000, [&](std::int64_t done, std::int64_t) {
            written[done] = reader->scalar("SELECT COUNT(*) FROM ranks").get<std::int64_t>();
        });
        EXPECT_EQ(written[c.flushAfter - 1], 0);
        // The batch is in the database before the progress report of the search that filled it.
        // The remaining terms follow at the end, which makes the second lookup.
        EXPECT_EQ(written[c.flushAfter], c.flushAfter);
        EXPECT_EQ(reader->scalar("SELECT COUNT(*) FROM ranks"), c.terms);
        EXPECT_EQ(reader->scalar("SELECT COUNT(*) FROM serp"), c.terms);
        EXPECT_EQ(reply["lookups"], 2);
    }
}

TEST_F(Ranks, FailedLookupsStillWriteRanks) {
    struct Case {
        int status;
        std::int64_t throttleHits;
    } cases[] = {{500, 0}, {429, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        TestKit::TempDatabase fresh;
        db = fresh.open();
        fresh.seed("INSERT INTO tracked VALUES ('123','us','alpha','d','manual');");
        results = {{"alpha", {"5", "123"}}};
        lookupStatus = c.status;
        // The rank comes from the search and needs no app details, so it is written; the result
        // page needs them and is left out. A failed lookup is not counted in errors, and only the
        // 429 is a throttle hit.
        Value reply = run(100000);
        EXPECT_EQ(reply["throttle_hits"], c.throttleHits);
        EXPECT_EQ(reply["errors"], 0);
        EXPECT_EQ(fresh.rows("SELECT term, rank FROM ranks"), (std::vector<std::string>{"alpha|2"}));
        EXPECT_EQ(fresh.rows("SELECT term FROM serp"), std::vector<std::string>{});
    }
}

TEST_F(Ranks, CancellingWritesWhatWasFetched) {
    track({"a", "b", "c", "d", "e"});
    results = {{"a", {"123"}}, {"b", {"1", "123"}}, {"c", {"7"}}};
    std::stop_source stop;
    // The stop is requested from within the report on the third term, so d and e get no row.
    auto cancelAfterThird = [&](std::int64_t done, std::int64_t) {
        if (done == 3) stop.request_stop();
    };
    // The pending ranks are written although the call ends in an exception. c is stored with a
    // null rank, since its answer lacks the app.
    EXPECT_THROW(run(100000, cancelAfterThird, stop.get_token()), Engine::Cancelled);
    EXPECT_EQ(temp.rows("SELECT term, rank FROM ranks ORDER BY term"),
              (std::vector<std::string>{"a|1", "b|2", "c|null"}));
    // Cancelled rows carry no result pages; no lookup was made.
    EXPECT_EQ(temp.rows("SELECT term FROM serp"), std::vector<std::string>{});
    EXPECT_TRUE(store.requests(Fakes::FakeAppStore::kLookup).empty());
}

TEST_F(Ranks, ARunAcrossMidnightKeepsItsStartDay) {
    // 23:59:59 local time; five paced searches take 1.5 seconds.
    clock.advance(TestKit::utc("2026-03-06T22:59:59") - clock.now());
    track({"a", "b", "c", "d", "e"});
    run(100000);
    // Confirms that the clock did pass midnight, without which the two checks below would prove
    // nothing: five pauses of 300 ms end half a second into the 7th.
    EXPECT_EQ(Engine::day(0), "2026-03-07");
    EXPECT_EQ(temp.rows("SELECT DISTINCT day FROM ranks"), (std::vector<std::string>{"2026-03-06"}));
    EXPECT_EQ(temp.rows("SELECT DISTINCT day FROM serp"), (std::vector<std::string>{"2026-03-06"}));
}

}  // namespace
