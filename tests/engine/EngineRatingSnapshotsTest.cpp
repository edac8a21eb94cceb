/*
 * Runs Engine::snapshotRatings against a fake store that answers lookups and a temporary database
 * that takes the rows. Each test installs its lookup answers first if it needs any, makes the
 * call, and then compares what the store recorded, what the call returned and what the ratings
 * table holds. The fake clock records the pauses, so pacing is checked as a list of sleeps.
 * Together the tests fix the limit on parallel lookups, the batch size, and what a failed or
 * cancelled country leaves behind.
 */
#include <gtest/gtest.h>

#include <condition_variable>

#include "engine/EngineRatingSnapshots.h"
#include "engine/EngineValues.h"
#include "store/StoreFixture.h"
#include "support/TestKit.h"

using Engine::Value;
using Fakes::Answer;
using Fakes::FakeAppStore;
using TestKit::TempDatabase;

namespace {

// The database handle is declared after temp, so it is destroyed first, while the temporary
// database still exists.
class RatingSnapshots : public StoreTest {
protected:
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
};

// Lookup records for the ids asked, rated per country.
Answer ratedLookup(const Fakes::Request& request) {
    Value results = Value::array();
    std::string ids = request.value("id");
    for (std::size_t start = 0; start < ids.size();) {
        // The last id has no comma after it, so find gives npos and min turns that into the end of
        // the text. For "1,2" the pieces are "1" and "2"; start then becomes 4, past the size of
        // 3, and the loop ends.
        std::size_t end = std::min(ids.find(',', start), ids.size());
        std::string id = ids.substr(start, end - start);
        // The ids must be decimal numbers here, because stoll throws on other text.
        results.push_back({{"trackId", std::stoll(id)}, {"trackName", "App " + id + " " + request.value("country")},
                           {"averageUserRating", 4.5}, {"userRatingCount", 10}});
        start = end + 1;
    }
    return FakeAppStore::json({{"results", results}});
}

TEST_F(RatingSnapshots, AtMostEightCountriesInFlight) {
    // Each lookup is held until eight have arrived (or all that can), so a
    // client that asked one country at a time would show up as one in flight,
    // and one without a limit as twenty.
    std::mutex mutex;
    std::condition_variable arrivedMore;
    int arrived = 0;
    store.handle(FakeAppStore::kLookup, [&](const Fakes::Request& request) {
        std::unique_lock lock(mutex);
        ++arrived;
        arrivedMore.notify_all();
        // Waiting releases the mutex, which lets the other handlers count themselves in. Once
        // eight have arrived the condition stays true, so the remaining twelve lookups pass
        // straight through. The ten seconds only bound a run in which eight never come.
        arrivedMore.wait_for(lock, std::chrono::seconds(10), [&] { return arrived >= 8; });
        return ratedLookup(request);
    });
    std::vector<std::string> countries;
    for (const auto& [code, id] : Engine::storefronts())
        if (countries.size() < 20) countries.push_back(code);

    // Two ids in twenty countries give 40 rows. Both ids fit in one batch, so there is one lookup
    // per country.
    EXPECT_EQ(Engine::snapshotRatings(*db, {"1", "2"}, countries), 40);
    EXPECT_EQ(store.maxInFlight(), 8);
    EXPECT_EQ(store.requests(FakeAppStore::kLookup).size(), 20u);
    // One pause of 200 ms is recorded per country.
    EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::milliseconds>(20, std::chrono::milliseconds(200)));
    EXPECT_EQ(temp.rows("SELECT count(*), count(DISTINCT cc), MIN(day), MAX(day) FROM ratings"),
              (std::vector<std::string>{"40|20|" + Engine::day(0) + "|" + Engine::day(0)}));
}

TEST_F(RatingSnapshots, BatchesOfAHundredAndFailingCountriesSkipped) {
    std::vector<std::string> ids;
    for (int i = 1; i <= 250; ++i) ids.push_back(std::to_string(i));
    store.handle(FakeAppStore::kLookup, [](const Fakes::Request& request) {
        // gb fails on its second batch, after a good first one.
        if (request.value("country") == "gb" && request.value("id").rfind("101,", 0) == 0) return FakeAppStore::json(Value::object(), 500);
        if (request.value("country") == "de") return FakeAppStore::json(Value::array());
        return ratedLookup(request);
    });
    // Only us completes, so only its 250 rows count. The 100 good answers gb gave before failing
    // are dropped with the rest of that country.
    EXPECT_EQ(Engine::snapshotRatings(*db, ids, {"us", "gb", "de"}), 250);
    std::map<std::string, std::vector<std::size_t>> batches;
    for (const auto& request : store.requests(FakeAppStore::kLookup)) {
        std::string id = request.value("id");
        // The number of ids is the number of commas plus one: "1,2,3" has two commas and three
        // ids.
        batches[request.value("country")].push_back(std::count(id.begin(), id.end(), ',') + 1);
    }
    EXPECT_EQ(batches["us"], (std::vector<std::size_t>{100, 100, 50}));
    // The third batch of 50 is not asked for once the second has failed.
    EXPECT_EQ(batches["gb"], (std::vector<std::size_t>{100, 100}));
    // de answers a list instead of an object: it fails at its first batch.
    EXPECT_EQ(batches["de"], (std::vector<std::size_t>{100}));
    EXPECT_EQ(temp.rows("SELECT cc, count(*) FROM ratings GROUP BY cc"), (std::vector<std::string>{"us|250"}));
    // A failed country has no pause.
    EXPECT_EQ(clock.sleeps().size(), 1u);
}

TEST_F(RatingSnapshots, RowsAndNames) {
    // App 1 already has a name and app 2 has a row without one, which separates keeping a name
    // from filling it in.
    temp.seed("INSERT INTO rating_apps VALUES ('1','Kept name','2020-01-01'),('2',NULL,'2020-01-02');");
    store.script(FakeAppStore::kLookup,
                 {FakeAppStore::json({{"results",
                                       {{{"trackId", 1}, {"trackName", "New name"}, {"averageUserRating", 4.25},
                                         {"userRatingCount", 8}},
                                        {{"trackId", "2"}, {"trackName", "Named now"}, {"userRatingCount", 3}},
                                        {{"trackId", 3}, {"averageUserRating", 5}},
                                        {{"trackId", nullptr}, {"trackName", "null id"}},
                                        {{"trackId", 0}, {"trackName", "zero id"}},
                                        {{"trackName", "no id"}}}}})});
    // The id may be a number or numeric text, as with "2". The records whose id is null, zero or
    // absent are passed over, which leaves three rows out of six records.
    EXPECT_EQ(Engine::snapshotRatings(*db, {"1", "2", "3"}, {"us"}), 3);
    EXPECT_EQ(temp.rows("SELECT app_id, cc, avg, count FROM ratings ORDER BY app_id"),
              (std::vector<std::string>{"1|us|4.25|8", "2|us|null|3", "3|us|5.0|null"}));
    // A stored name wins over the store's, a missing one is filled in, and the added date of an
    // existing row stays. App 3 is new, so it gets today's date and, lacking a name in the answer,
    // null.
    EXPECT_EQ(temp.rows("SELECT app_id, name, added FROM rating_apps ORDER BY app_id"),
              (std::vector<std::string>{"1|Kept name|2020-01-01", "2|Named now|2020-01-02", "3|null|" + Engine::day(0)}));
}

TEST_F(RatingSnapshots, NothingToAskWritesNothing) {
    EXPECT_EQ(Engine::snapshotRatings(*db, {}, {"us", "gb"}), 0);
    EXPECT_EQ(Engine::snapshotRatings(*db, {"1"}, {}), 0);
    EXPECT_TRUE(store.requests().empty());
    EXPECT_EQ(temp.rows("SELECT count(*) FROM ratings"), (std::vector<std::string>{"0"}));
}

TEST_F(RatingSnapshots, CancellationFailsAndWritesNothing) {
    std::stop_source stop;
    store.handle(FakeAppStore::kLookup, [&](const Fakes::Request& request) {
        // The stop comes from inside a lookup, so it lands while the snapshot is under way. That
        // lookup still gets a good answer, and even so its row must not be stored.
        stop.request_stop();
        return ratedLookup(request);
    });
    EXPECT_THROW(Engine::snapshotRatings(*db, {"1"}, {"us", "gb", "fr"}, stop.get_token()), Engine::Cancelled);
    EXPECT_EQ(temp.rows("SELECT count(*) FROM ratings"), (std::vector<std::string>{"0"}));
}

}  // namespace
