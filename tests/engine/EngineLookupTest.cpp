/*
 * Runs the lookup command at three levels: as a program with its printed JSON and exit status, as
 * Engine::lookup on an open database, and through the dispatcher that reads the arguments. A fake
 * store stands in for the network: a test scripts its answers, makes the call, and may then read
 * back the requests received. Rank and number of apps come from the search answer, names and
 * ratings from a second request for the leading ids, and popularity from the local database.
 */
#include <gtest/gtest.h>

#include "engine/EngineJson.h"
#include "engine/EngineLookup.h"
#include "engine/EngineValues.h"
#include "store/StoreFixture.h"
#include "support/TestKit.h"

using Engine::Value;
using Fakes::Answer;
using Fakes::FakeAppStore;
using TestKit::TempDatabase;

namespace {

// Result ids 101..140 with the app 42 at position 37.
std::vector<std::string> resultIds() {
    // The app sits far behind the ten ids that are looked up, so its rank can come from the search
    // answer alone.
    std::vector<std::string> ids;
    for (int i = 1; i <= 40; ++i) ids.push_back(i == 37 ? "42" : std::to_string(100 + i));
    return ids;
}

// Records for the first ten results but 105, which the lookup service does not know; 103 comes first.
Answer firstTenRecords() {
    Value results = Value::array();
    results.push_back({{"trackId", 103}, {"trackName", "Best Apps Pro"}, {"userRatingCount", 999}, {"averageUserRating", 4.66666}});
    for (int id : {101, 102, 104, 106, 107, 108, 109, 110})
        results.push_back({{"trackId", id}, {"trackName", "App " + std::to_string(id)}, {"userRatingCount", 999},
                           {"averageUserRating", 4}});
    // Index 0 is 103, so these are 101 and 102: a missing rating must print as null, a rating
    // given as text as 0.0.
    results[1].erase("averageUserRating");
    results[2]["averageUserRating"] = "4.5";
    return FakeAppStore::json({{"results", results}});
}

TEST(LookupCommand, EndToEndPrintsRankTopAndDifficulty) {
    FakeAppStore store;
    TempDatabase temp;
    // Seeded under the joined, lower-case form of the arguments: "US" "best" "apps" must find this
    // row.
    temp.seed("INSERT INTO console_pop VALUES ('{day:-2}','us','best apps',42,'console');");
    store.script(FakeAppStore::kSearch, {FakeAppStore::search({resultIds()})});
    store.script(FakeAppStore::kLookup, {firstTenRecords()});

    auto run = TestKit::ostralyn({"--engine", "lookup", "US", "best", "apps", "--app", "42"},
                                 {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}});
    EXPECT_EQ(run.status, 0);
    // 9 records of 999 ratings (log10 1000 = 3) and one matching name: 3/6*75 + 1/9*25 = 40.3.
    EXPECT_EQ(run.out,
              R"({"app_id":"42","apps":40,"cc":"us","difficulty":40.3,"ok":true,)"
              R"("popularity":{"genres":null,"measured":true,"month":")" + Engine::day(-2) +
                  R"(","pop100":42,"pop5":null,"source":"console"},"rank":37,"term":"best apps","top":[)"
                  R"({"id":101,"name":"App 101","rating":null,"ratings":999},)"
                  R"({"id":102,"name":"App 102","rating":0.0,"ratings":999},)"
                  R"({"id":103,"name":"Best Apps Pro","rating":4.67,"ratings":999},)"
                  R"({"id":104,"name":"App 104","rating":4.0,"ratings":999},)"
                  R"({"id":106,"name":"App 106","rating":4.0,"ratings":999},)"
                  R"({"id":107,"name":"App 107","rating":4.0,"ratings":999},)"
                  R"({"id":108,"name":"App 108","rating":4.0,"ratings":999},)"
                  R"({"id":109,"name":"App 109","rating":4.0,"ratings":999},)"
                  R"({"id":110,"name":"App 110","rating":4.0,"ratings":999}]})"
                  "\n");
    auto searches = store.requests(FakeAppStore::kSearch);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].value("term"), "best apps");
    EXPECT_EQ(searches[0].header("X-Apple-Store-Front"), "143441,29");
    // 105 is asked for like the others; having no record, it drops out of the printed list. That
    // list follows the search order, so 103 prints third though its record came first.
    auto lookups = store.requests(FakeAppStore::kLookup);
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].value("id"), "101,102,103,104,105,106,107,108,109,110");
    EXPECT_EQ(lookups[0].value("country"), "us");
}

class Lookup : public StoreTest {
protected:
    // Must stay above db: members are initialised in the order they are declared, and db is opened
    // from temp.
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
};

// The groups count as one list, 5, 6, 6, 7, so 6 ranks second by its first place and 7 fourth,
// after the repeat. An app that isn't in the list and no app at all both give a null rank; app_id
// tells them apart.
TEST_F(Lookup, RankAcrossTheWholeAnswer) {
    store.script(FakeAppStore::kSearch, {FakeAppStore::search({{"5", "6"}, {"6", "7"}})});
    store.script(FakeAppStore::kLookup, {FakeAppStore::lookup({"5", "6", "7"})});
    struct Case {
        std::optional<std::string> app;
        Value rank;
    } cases[] = {{"6", 2}, {"7", 4}, {"8", nullptr}, {std::nullopt, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app.value_or("none"));
        auto reply = Engine::lookup(*db, "us", "Photo Editor", c.app);
        EXPECT_EQ(reply["rank"], c.rank);
        EXPECT_EQ(reply["app_id"], c.app ? Value(*c.app) : Value(nullptr));
        EXPECT_EQ(reply["apps"], 4);
        EXPECT_EQ(reply["term"], "Photo Editor");
        EXPECT_EQ(reply["popularity"], nullptr);
        // The repeated id is looked up once but listed at each place.
        EXPECT_EQ(reply["top"].size(), 4u);
    }
}

TEST_F(Lookup, ThrottledSearchAnswersFromTheWebPage) {
    // A 429 doesn't end the command: rank and count are then taken from the ids of the web page.
    store.script(FakeAppStore::kSearch, {FakeAppStore::json(Value::object(), 429)});
    store.script(FakeAppStore::webPath("us"), {FakeAppStore::webPage({"9", "42"})});
    store.script(FakeAppStore::kLookup, {FakeAppStore::lookup({"9", "42"})});
    auto reply = Engine::lookup(*db, "us", "cat", std::string("42"));
    EXPECT_EQ(reply["rank"], 2);
    EXPECT_EQ(reply["apps"], 2);
}

TEST_F(Lookup, FailuresEndTheCommand) {
    // Unlike a 429, a 500 has no fallback and reaches the caller as an error.
    store.script(FakeAppStore::kSearch, {FakeAppStore::json(Value::object(), 500)});
    EXPECT_EQ(TestKit::failureOf([&] { Engine::lookup(*db, "us", "cat", std::nullopt); }),
              "HTTPError: HTTP Error 500: Internal Server Error");
    // The search is still scripted to answer 500, so this message shows that the country is
    // refused before the search can fail.
    EXPECT_EQ(TestKit::failureOf([&] { Engine::lookup(*db, "zz", "cat", std::nullopt); }),
              "Ostralyn doesn't support the ZZ App Store yet (no storefront id).");
}

TEST(LookupCommand, DispatcherArguments) {
    TempDatabase temp;
    auto db = temp.open();
    const std::string needs = "lookup needs a keyword: lookup <cc> <keyword> [--app <id>]";
    // "--app" and its value are not part of the keyword, so the third case has no keyword left.
    // The fourth has one, but fails on reading the value after a closing "--app".
    struct Case {
        Engine::Command command;
        std::string expected;
    } cases[] = {
        {{"lookup"}, needs},
        {{"lookup", "us"}, needs},
        {{"lookup", "us", "--app", "123"}, needs},
        {{"lookup", "us", "cat", "--app"}, "IndexError: list index out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Engine::json(c.command));
        EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch(c.command, db.get()); }), c.expected);
    }
}

}  // namespace
