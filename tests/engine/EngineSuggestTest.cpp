/*
 * Checks keyword suggestions, which are gathered from autocomplete, the app's own listing and its
 * rivals' listings, in that order of precedence. The fixture tests seed a database, script the
 * fake store and call Engine::suggest, then compare the rows, the errors, the terms that still
 * need a popularity, and the requests the store received. A failed source adds an error to the
 * reply and does not discard the ideas of the others. The last tests go through the command line
 * instead, for the printed reply and for bad arguments.
 */
#include <gtest/gtest.h>

#include "engine/EngineResearch.h"
#include "engine/ResearchSupport.h"
#include "ResearchFixture.h"

using Engine::Value;
using Fakes::FakeAppStore;

namespace {

// Every test on this fixture asks about app 1000001 in us, which SetUp adds after the base fixture
// is ready.
class Suggest : public Research {
protected:
    void SetUp() override {
        Research::SetUp();
        temp.seed("INSERT INTO added_apps VALUES ('1000001','Snapio',NULL,'us','{day:-30}');");
    }

    // "source:term" of each row, in reply order.
    static Strings labelled(const Value& reply) {
        // Reply order is kept, so comparing these labels checks the sorting as well as the
        // content.
        Strings out;
        for (const auto& row : reply["rows"]) out.push_back(row["source"].get<std::string>() + ":" + row["term"].get<std::string>());
        return out;
    }
};

TEST_F(Suggest, SourcesInPrecedenceWithOneErrorPerFailedSeed) {
    // collage maker is popular but ranks at 50, so it is not used as a seed. old term has the best
    // rank and popularity, but it is not tracked and must not be asked either.
    temp.seed(
        "INSERT INTO tracked VALUES ('1000001','us','photo editor','d','manual'),('1000001','us','filter','d','manual'),"
        "  ('1000001','us','collage maker','d','manual');"
        "INSERT INTO ranks VALUES ('{day:-1}','1000001','us','photo editor',5,100),('{day:-2}','1000001','us','filter',3,100),"
        "  ('{day:-1}','1000001','us','collage maker',50,100),('{day:-9}','1000001','us','old term',1,100);"
        "INSERT INTO console_pop VALUES ('{day:-40}','us','photo editor',40,'console'),('{day:-1}','us','filter',20,'console'),"
        "  ('{day:-1}','us','collage maker',60,'console'),('{day:-1}','us','grid',10,'console'),"
        "  ('{day:-1}','us','old term',90,'console');"
        "INSERT INTO rivals VALUES ('1000001','2000001');"
        // A stored page scores an untracked idea; a tracked one is never scored.
        "INSERT INTO serp VALUES ('{day:-2}','us','grid','[]',33.3),('{day:-2}','us','photo editor','[]',50.0);");
    hints["photo editor"] = {"Photo Editor Pro", "collage  maker", "photo editor"};
    failingHints = {"filter"};
    listings["1000001"] = {"Snapio", ""};
    listings["2000001"] = {"Collage Maker", "Grid"};

    // The given seed equals a popular seed after normalising, so it is asked once.
    auto reply = Engine::suggest(*db, "1000001", "us", std::string("  Photo   Editor "), 0);

    // An idea belongs to the first source that found it: collage maker is also the rival's name
    // but stays under autocomplete. Within a source, known popularity comes first, then the
    // alphabet, so grid with 10 precedes collage and maker. Phrases do not cross the two parts of
    // a listing, hence no "maker grid".
    EXPECT_EQ(labelled(reply), (Strings{"autocomplete:collage maker", "autocomplete:photo editor",
                                        "autocomplete:photo editor pro", "your_listing:snapio", "rivals:grid",
                                        "rivals:collage", "rivals:maker"}));
    EXPECT_EQ(reply["errors"], Value::array({"Autocomplete filter: HTTP Error 503: Service Unavailable"}));
    // Three tries of the failing seed; the ranked-30-or-better seeds only, "photo editor" once.
    EXPECT_EQ(sent(FakeAppStore::kHints, "term"), (Strings{"photo editor", "filter", "filter", "filter"}));
    // This list follows the order of discovery, not that of the rows: photo editor pro was the
    // first hint. collage maker and grid are left out because their popularity is known.
    EXPECT_EQ(reply["need_pop"], Value::array({"photo editor pro", "photo editor", "snapio", "collage", "maker"}));

    const auto& rows = reply["rows"];
    EXPECT_EQ(rows[0], Value({{"apps", nullptr}, {"difficulty", nullptr}, {"pop", 60}, {"source", "autocomplete"},
                              {"term", "collage maker"}, {"tracked", true}}));
    // The 40-day-old popularity counts as a seed (60 days) but not as the idea's popularity (30 days).
    EXPECT_EQ(rows[1]["pop"], nullptr);
    // A page with difficulty 50.0 is stored for photo editor, but the term is tracked, so the
    // score stays null.
    EXPECT_EQ(rows[1]["difficulty"], nullptr);
    // The stored page supplies the difficulty, while apps remains null because no page was fetched
    // in this call.
    EXPECT_EQ(rows[4], Value({{"apps", nullptr}, {"difficulty", 33.3}, {"pop", 10}, {"source", "rivals"},
                              {"term", "grid"}, {"tracked", false}}));
    EXPECT_EQ(reply["app_id"], "1000001");
    EXPECT_EQ(reply["cc"], "us");
}

TEST_F(Suggest, WithoutStoredRivalsCoRankingAppsOfResultPagesStandIn) {
    // App 3000001 is on two usable pages, once with a numeric id and once with a string id;
    // 3000002 is on one. Ids 3000007 to 3000009 sit on pages of another country, of an untracked
    // term, or twenty days old, and must not be looked up. The page that is not JSON must not
    // cause an error.
    temp.seed(
        "INSERT INTO tracked VALUES ('1000001','us','timer','d','manual'),('1000001','us','focus','d','manual');"
        "INSERT INTO serp VALUES "
        "  ('{day:-1}','us','timer','[{\"id\":3000001},{\"id\":1000001},{\"id\":3000002}]',1),"
        "  ('{day:-3}','us','focus','[{\"id\":\"3000001\"},{\"id\":1000001}]',1),"
        "  ('{day:-20}','us','focus','[{\"id\":3000009},{\"id\":3000009}]',1),"
        "  ('{day:-1}','us','untracked','[{\"id\":3000008}]',1),"
        "  ('{day:-1}','gb','timer','[{\"id\":3000007}]',1),"
        "  ('{day:-2}','us','timer','not json',1);");
    listings["3000001"] = {"Pomodoro", "Deep Work"};
    listings["3000002"] = {"Flow", ""};

    auto reply = Engine::suggest(*db, "1000001", "us", std::nullopt, 0);
    // No seed: the tracked terms have no popularity, so nothing is asked.
    EXPECT_TRUE(store.requests(FakeAppStore::kHints).empty());
    // Most frequent first, never the app itself, only its tracked terms' recent pages in this country.
    EXPECT_EQ(sent(FakeAppStore::kLockup, "id"), (Strings{"1000001", "3000001,3000002"}));
    // Ideas from both rivals are sorted together, so flow stands between the words of the first
    // one.
    EXPECT_EQ(labelled(reply), (Strings{"rivals:deep", "rivals:deep work", "rivals:flow", "rivals:pomodoro",
                                        "rivals:work"}));
    EXPECT_EQ(reply["errors"], Value::array());
}

TEST_F(Suggest, FailedListingKeepsAutocompleteIdeas) {
    temp.seed("INSERT INTO tracked VALUES ('1000001','us','yoga','d','manual');"
              "INSERT INTO console_pop VALUES ('{day:-1}','us','yoga',30,'console');"
              "INSERT INTO rivals VALUES ('1000001','2000001');");
    hints["yoga"] = {"yoga for beginners", "yoga"};
    lockupStatus = 500;

    auto reply = Engine::suggest(*db, "1000001", "us", std::nullopt, 0);
    // yoga comes first for its popularity of 30, although the store listed it second.
    EXPECT_EQ(labelled(reply), (Strings{"autocomplete:yoga", "autocomplete:yoga for beginners"}));
    EXPECT_EQ(reply["errors"], Value::array({"App Store listings: HTTPError: HTTP Error 500: Internal Server Error"}));
    // The phase ends at the app's own lockup; the rivals are not asked.
    EXPECT_EQ(store.requests(FakeAppStore::kLockup).size(), 1u);
    EXPECT_EQ(reply["rows"][0]["tracked"], true);
}

TEST_F(Suggest, NeedPopHoldsTheFirst400AndScoresFetchOnlyUntrackedIdeas) {
    temp.seed("INSERT INTO tracked VALUES ('1000001','us','zz tracked','d','manual');");
    Strings many;
    // 450 untracked ideas from "idea 1000" to "idea 1449", plus one tracked term at the end, make
    // 451 rows.
    for (int i = 0; i < 450; ++i) many.push_back("idea " + std::to_string(1000 + i));
    many.push_back("zz tracked");
    hints["seed"] = many;
    results["idea 1000"] = {"5", "6"};
    results["idea 1001"] = {"7"};

    auto reply = Engine::suggest(*db, "1000001", "us", std::string("seed"), 2);
    // The size is asserted fatally because index 399 is read next. The cap applies to this list
    // alone; the rows below are complete.
    ASSERT_EQ(reply["need_pop"].size(), 400u);
    EXPECT_EQ(reply["need_pop"][0], "idea 1000");
    EXPECT_EQ(reply["need_pop"][399], "idea 1399");
    EXPECT_EQ(reply["rows"].size(), 451u);
    // Two pages fetched for the first untracked ideas, each after a pause of the clock.
    EXPECT_EQ(sent(FakeAppStore::kSearch, "term"), (Strings{"idea 1000", "idea 1001"}));
    // apps is the number of results on the fetched page: two for the first idea and one for the
    // second. The third is beyond the score limit of 2 and stays null.
    EXPECT_EQ(reply["rows"][0]["apps"], 2);
    EXPECT_EQ(reply["rows"][1]["apps"], 1);
    EXPECT_EQ(reply["rows"][2]["apps"], nullptr);
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(300))));
}

TEST(SuggestCommand, EndToEnd) {
    FakeAppStore store;
    TestKit::TempDatabase temp;
    temp.seed("INSERT INTO added_apps VALUES ('1000001','Snapio',NULL,'gb','{day:-3}');");
    store.script(FakeAppStore::kHints, {FakeAppStore::hints({"Sketch Book"})});
    store.script(FakeAppStore::kLockup, {FakeAppStore::json({{"results", {{"1000001", {{"name", "Snapio"}}}}}})});
    // The country is given in upper case and the seed capitalised; the reply and the request below
    // carry both in lower case. No --score is passed, so apps and difficulty are null.
    auto run = TestKit::ostralyn({"--engine", "suggest", "1000001", "GB", "--seed", "Sketch"},
                                 {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              R"({"app_id":"1000001","cc":"gb","errors":[],"need_pop":["sketch book","snapio"],"ok":true,"rows":[)"
              R"({"apps":null,"difficulty":null,"pop":null,"source":"autocomplete","term":"sketch book","tracked":false},)"
              R"({"apps":null,"difficulty":null,"pop":null,"source":"your_listing","term":"snapio","tracked":false}]})"
              "\n");
    auto hintRequests = store.requests(FakeAppStore::kHints);
    // The app tracks no terms, so the given seed is the sole one asked.
    ASSERT_EQ(hintRequests.size(), 1u);
    EXPECT_EQ(hintRequests[0].value("term"), "sketch");
    EXPECT_EQ(hintRequests[0].header("X-Apple-Store-Front"), "143444-2,29");
}

TEST(SuggestCommand, DispatcherArguments) {
    const std::string index = "IndexError: list index out of range";
    // An option at the end without its value fails just like an absent country. The texts have the
    // form of Python's own exceptions and are compared literally.
    expectFailures({
        {{"suggest", "1"}, index},
        {{"suggest", "1", "us", "--seed"}, index},
        {{"suggest", "1", "us", "--score", "2x"}, "ValueError: invalid literal for int() with base 10: '2x'"},
    });
}

}  // namespace
