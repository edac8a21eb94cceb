/*
 * Checks how a page of search results becomes a difficulty score and when such scores are reused
 * or fetched. The plain tests hand records straight to difficulty and serpRow. The SerpScores
 * tests go through serpScores, which answers a term from a recent row of the serp table or else
 * searches the fake store, looks the found ids up and stores today's row. Rows are seeded and the
 * fake is set up before the call, since the call reads both.
 */
#include <gtest/gtest.h>

#include "engine/EngineDifficulty.h"
#include "engine/EngineJson.h"
#include "engine/EngineValues.h"
#include "store/StoreFixture.h"
#include "support/TestKit.h"

using Engine::Value;
using Fakes::FakeAppStore;

namespace {

// Without a value for ratings the key is left out altogether, which is not the same input as a
// count of 0.
Value app(const std::string& name, std::optional<double> ratings) {
    Value record = {{"trackId", 1}, {"trackName", name}};
    if (ratings) record["userRatingCount"] = *ratings;
    return record;
}

std::vector<Value> page(std::size_t count, const std::string& name, std::optional<double> ratings) {
    return std::vector<Value>(count, app(name, ratings));
}

// The score is the mean of log10(count + 1) divided by 6, times 75, plus the share of matching
// names times 25, over at most ten records. For half, log10(10000) = 4 gives 50 and five matches
// of ten give 12.5.
TEST(Difficulty, Formula) {
    // Five of ten names hold every word: 4 / 6 * 75 + 0.5 * 25.
    std::vector<Value> half = page(5, "Best Photo Editor", 9999);
    for (int i = 0; i < 5; ++i) half.push_back(app("Camera", 9999));
    std::vector<Value> fifteen = page(10, "Other", 9999);
    // These five would raise both parts of the score if they were read, so the expected 50 shows
    // that records after the tenth are ignored.
    for (int i = 0; i < 5; ++i) fifteen.push_back(app("photo editor", 99999999));
    std::vector<Value> mixed = {app("photo editor", std::nullopt), app("photo editor", 999)};
    // A name that is a number matches no term, and a count held as text is not converted; the
    // record still makes n three.
    mixed.push_back({{"trackName", 7}, {"userRatingCount", "999"}});

    struct Case {
        const char* name;
        std::vector<Value> records;
        std::string term;
        double expected;
    } cases[] = {
        {"no records", {}, "photo", 0},
        {"half the names match", half, "photo editor", 62.5},
        {"colon splits words, case folds", page(10, "Photo: Editor Pro", 0), "PHOTO editor", 25},
        {"hyphen keeps one word", page(10, "Photo Editor-Pro", 0), "photo editor", 0},
        {"comma stays part of the word", page(10, "Get fit, now", 0), "fit", 0},
        {"all-space term matches nothing", page(10, "photo", 9999), "   ", 50},
        {"only the first ten count", fifteen, "photo editor", 50},
        // log10(1000) / 3 records; two of three names match; a missing or textual count adds 0.
        {"missing counts still count in n", mixed, "photo editor", Engine::rounded(1.0 / 6 * 75 + 2.0 / 3 * 25, 1)},
        {"capped at 100", page(10, "photo editor", 99999999), "photo editor", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Engine::difficulty(c.records, c.term), c.expected);
    }
}

TEST(Difficulty, SerpRowHoldsTopRecordsAndScore) {
    // No records must still give valid JSON for the stored column, so top is an empty array and
    // not an empty string.
    auto empty = Engine::serpRow("photo", {});
    EXPECT_EQ(empty.top, "[]");
    EXPECT_EQ(empty.difficulty, 0);
    Value record = {{"trackId", 42}, {"trackName", "Photo"}, {"userRatingCount", 999999}, {"averageUserRating", 4.56789},
                    {"sellerName", "S"}, {"description", "not kept"}};
    // log10(1000000) = 6 fills the 75 points and the one matching name adds 25. The stored rating
    // keeps its decimals, and fields outside the five listed are dropped.
    auto row = Engine::serpRow("photo", {record});
    EXPECT_EQ(row.top, R"([{"id":42,"name":"Photo","rating":4.56789,"ratings":999999,"seller":"S"}])");
    EXPECT_DOUBLE_EQ(row.difficulty, 100);
}

class SerpScores : public StoreTest {
protected:
    // Declared before db because db is opened from it, and members are destroyed in reverse order,
    // so the connection closes first.
    TestKit::TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
};

TEST_F(SerpScores, ReusesPagesOfTheWeekAndFetchesWithinBudget) {
    // Seven days old is the last age that is reused; at eight days the page is fetched again. A
    // stored NULL score also counts as an answer and costs no fetch.
    temp.seed("INSERT INTO serp VALUES ('{day:-7}','us','week old','[]',12.5),('{day:-8}','us','stale','[]',40),"
              "('{day:-2}','us','null score','[]',NULL),('{day:-1}','gb','other country','[]',3);");
    store.handle(FakeAppStore::kSearch, [](const Fakes::Request& r) {
        // A failed search is left out of the reply and does not end the call, so the terms after
        // it are still handled.
        if (r.value("term") == "broken") return Fakes::FakeAppStore::json(Value::object(), 500);
        return FakeAppStore::search({{"1", "2", "3"}});
    });
    store.script(FakeAppStore::kLookup, {FakeAppStore::lookup({"1", "2", "3"})});

    // Trace with a budget of 2: "week old" and "null score" come from storage, "broken" takes the
    // first fetch and "stale" the second. The apps count is null for reused pages.
    auto scores = Engine::serpScores(*db, "us", {"week old", "null score", "broken", "stale", "other country"}, 2);
    // "broken" used up a fetch, so "other country" (no page in us) got none.
    EXPECT_EQ(Engine::json(scores), R"({"null score":{"apps":null,"difficulty":null},)"
                                    R"("stale":{"apps":3,"difficulty":0.0},)"
                                    R"("week old":{"apps":null,"difficulty":12.5}})");
    EXPECT_EQ(store.requests(FakeAppStore::kSearch).size(), 2u);
    // One pause of 300 ms belongs to each fetch, the failed one included. The fixture's clock
    // records the pauses.
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(300),
                                                                      std::chrono::milliseconds(300)}));
    // Sorting by day picks the new row over the seeded one of eight days ago. Fields that the
    // lookup did not send are stored as null.
    EXPECT_EQ(temp.rows("SELECT day, top, difficulty FROM serp WHERE term='stale' ORDER BY day DESC LIMIT 1"),
              (std::vector<std::string>{Engine::day(0) + R"(|[{"id":1,"name":"App 1","rating":null,"ratings":null,)"
                                                         R"("seller":null},{"id":2,"name":"App 2","rating":null,)"
                                                         R"("ratings":null,"seller":null},{"id":3,"name":"App 3",)"
                                                         R"("rating":null,"ratings":null,"seller":null}]|0.0)"}));

    // With no budget only stored pages answer.
    EXPECT_EQ(Engine::json(Engine::serpScores(*db, "us", {"fresh term", "week old"}, 0)),
              R"({"week old":{"apps":null,"difficulty":12.5}})");
}

// While the search service is blocked, a web page that shows no app gives
// no score and stores no page; its fetch still counts against the budget.
TEST_F(SerpScores, AWebPageWithoutAppsGivesNoScore) {
    // The block ends an hour ahead on the fixture's clock, so the whole test runs with searches
    // going to the web page.
    Engine::storeSearchBlockedUntil.store(clock.now() + std::chrono::hours(1));
    store.handle(FakeAppStore::webPath("us"), [](const Fakes::Request& r) {
        return FakeAppStore::webPage(r.value("term") == "shown" ? std::vector<std::string>{"1"}
                                                                 : std::vector<std::string>{});
    });
    store.script(FakeAppStore::kLookup, {FakeAppStore::lookup({"1"})});

    // "empty" and "shown" use up the budget of 2, so "later" is never asked for. "shown" scores
    // 0.0 because App 1 has no ratings and its name lacks the term.
    auto scores = Engine::serpScores(*db, "us", {"empty", "shown", "later"}, 2);
    EXPECT_EQ(Engine::json(scores), R"({"shown":{"apps":1,"difficulty":0.0}})");
    EXPECT_EQ(temp.rows("SELECT term FROM serp"), (std::vector<std::string>{"shown"}));
}

TEST_F(SerpScores, CancellationIsNotSwallowed) {
    std::stop_source stop;
    // The stop is requested before the call, so the outcome does not depend on timing. Unlike a
    // failed search, which is skipped, Cancelled has to reach the caller.
    stop.request_stop();
    EXPECT_THROW(Engine::serpScores(*db, "us", {"new"}, 1, stop.get_token()), Engine::Cancelled);
}

}  // namespace
