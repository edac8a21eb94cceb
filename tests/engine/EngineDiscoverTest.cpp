/*
 * Checks the discover command, which turns a typed prefix into scored phrase suggestions. The
 * prefix goes to autocomplete, the normalised prefix is put ahead of the returned phrases, and
 * each row is then joined with popularity, difficulty, tracking and the app's newest rank.
 * Difficulty comes from stored pages or a limited number of searches. The tests set the hints and
 * results held by the fixture before calling discover, and then look at both the reply and the
 * requests the fake received.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "engine/EngineResearch.h"
#include "ResearchFixture.h"

using Engine::Value;
using Fakes::FakeAppStore;

namespace {

class Discover : public Research {};

TEST_F(Discover, PhrasesWithPopularityDifficultyAndNewestRank) {
    // Each phrase gets a different mix of sources. The rank of app 2 for "photo collage" is there
    // to show that another app's rows are not used for app 1.
    temp.seed(
        "INSERT INTO tracked VALUES ('1','us','photo editor','d','manual'),('1','us','photo collage','d','manual'),"
        "  ('1','us','photo grid','d','manual');"
        "INSERT INTO ranks VALUES ('{day:-5}','1','us','photo editor',9,100),('{day:-1}','1','us','photo editor',4,100),"
        "  ('{day:-1}','1','us','photo',2,100),('{day:-1}','1','us','photo grid',NULL,100),"
        "  ('{day:-1}','2','us','photo collage',1,100);"
        "INSERT INTO console_pop VALUES ('{day:-1}','us','photo editor',55,'console'),('{day:-50}','us','photo',70,'console');"
        "INSERT INTO popularity VALUES ('2026-01','us','ALL','photo collage',33,3,NULL,NULL);"
        "INSERT INTO serp VALUES ('{day:-1}','us','photo editor','[]',61.5);");
    // "photo" repeats the normalised prefix and must give one row only, "Photo  Editor" must meet
    // the tracked "photo editor", and the entry starting with ERROR must be dropped.
    hints["  Photo "] = {"photo", "Photo  Editor", "ERROR: not a phrase", "photo collage", "photo grid"};

    auto reply = Engine::discover(*db, "1", "us", "  Photo ");
    EXPECT_EQ(reply["prefix"], "  Photo ");
    // The untrimmed prefix is what autocomplete is asked for.
    EXPECT_EQ(sent(FakeAppStore::kHints, "term"), (Strings{"  Photo "}));
    Value expected = Value::array({
        // Untracked: no rank even though a rank row exists; 50-day-old popularity comes from its object.
        {{"checked", false}, {"difficulty", 0.0}, {"pop", 70}, {"rank", nullptr}, {"term", "photo"}, {"tracked", false}},
        {{"checked", true}, {"difficulty", 61.5}, {"pop", 55}, {"rank", 4}, {"term", "photo editor"}, {"tracked", true}},
        // Tracked, never checked for this app; the monthly report gives its popularity.
        {{"checked", false}, {"difficulty", 0.0}, {"pop", 33}, {"rank", nullptr}, {"term", "photo collage"}, {"tracked", true}},
        // The newest row stores no rank.
        {{"checked", true}, {"difficulty", 0.0}, {"pop", nullptr}, {"rank", nullptr}, {"term", "photo grid"}, {"tracked", true}},
    });
    // The comparison covers order as well: the prefix first, then the phrases in the order
    // autocomplete gave them.
    EXPECT_EQ(reply["rows"], expected);
    // The stored page is reused; the others are fetched (empty result pages score 0).
    EXPECT_EQ(sent(FakeAppStore::kSearch, "term"), (Strings{"photo", "photo collage", "photo grid"}));
}

TEST_F(Discover, FailedAutocompleteLeavesTheTrimmedPrefix) {
    // The key has the trailing space because autocomplete is asked with the prefix as typed;
    // "Yoga" without it would not match the request.
    failingHints = {"Yoga "};
    auto reply = Engine::discover(*db, "1", "us", "Yoga ");
    ASSERT_EQ(reply["rows"].size(), 1u);
    EXPECT_EQ(reply["rows"][0]["term"], "yoga");
    // A failing autocomplete is asked three times in all before discover goes on without its
    // phrases.
    EXPECT_EQ(store.requests(FakeAppStore::kHints).size(), 3u);

    // A prefix of spaces has nothing left after trimming, so there is no row for it, yet the reply
    // still repeats it as typed.
    auto blank = Engine::discover(*db, "1", "us", "   ");
    EXPECT_EQ(blank["rows"], Value::array());
    EXPECT_EQ(blank["prefix"], "   ");
}

TEST_F(Discover, FetchesAtMostTwelvePages) {
    Strings phrases;
    // 10 to 24 gives fifteen phrases, and the prefix "word" makes sixteen rows. Two-digit numbers
    // are one more than the limit can cover.
    for (int i = 10; i < 25; ++i) phrases.push_back("word " + std::to_string(i));
    hints["word"] = phrases;
    for (const auto& phrase : phrases) results[phrase] = {"7", "8"};
    temp.seed("INSERT INTO serp VALUES ('{day:-2}','us','word 10','[]',12.0);");

    auto reply = Engine::discover(*db, "1", "us", "word");
    // "word" and "word 11".."word 21" are fetched; "word 10" is reused; the rest are left unscored.
    auto searched = sent(FakeAppStore::kSearch, "term");
    // Twelve is the prefix plus the eleven phrases "word 11" to "word 21". The reused page does
    // not count against the limit.
    ASSERT_EQ(searched.size(), 12u);
    EXPECT_EQ(searched.front(), "word");
    EXPECT_EQ(searched.back(), "word 21");
    const auto& rows = reply["rows"];
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[1]["difficulty"], 12.0);
    // Row i above 0 holds "word" followed by 9 + i, so row 12 is "word 21", the last one fetched,
    // and rows 13 to 15 are "word 22" to "word 24".
    EXPECT_TRUE(rows[12]["difficulty"].is_number());
    for (std::size_t i = 13; i < 16; ++i) EXPECT_EQ(rows[i]["difficulty"], nullptr) << rows[i]["term"];
    EXPECT_EQ(clock.sleeps().size(), 12u);
}

TEST(DiscoverCommand, EndToEndJoinsTheUndashedWords) {
    FakeAppStore store;
    TestKit::TempDatabase temp;
    store.script(FakeAppStore::kHints, {FakeAppStore::hints({"sleep sounds"})});
    store.script(FakeAppStore::kSearch, {FakeAppStore::search({{}})});
    // The command runs as its own process, so the database and the fake store reach it through the
    // environment. "--x" is dropped and the words around it are joined with one space.
    auto run = TestKit::ostralyn({"--engine", "discover", "1", "US", "Sleep", "--x", "Sou"},
                                 {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              R"({"app_id":"1","cc":"us","ok":true,"prefix":"Sleep Sou","rows":[)"
              R"({"checked":false,"difficulty":0.0,"pop":null,"rank":null,"term":"sleep sou","tracked":false},)"
              R"({"checked":false,"difficulty":0.0,"pop":null,"rank":null,"term":"sleep sounds","tracked":false}]})"
              "\n");
    auto hintRequests = store.requests(FakeAppStore::kHints);
    ASSERT_EQ(hintRequests.size(), 1u);
    // Autocomplete gets the typed letter case, while the term in the rows is lower case.
    EXPECT_EQ(hintRequests[0].value("term"), "Sleep Sou");
}

TEST(DiscoverCommand, DispatcherArguments) {
    // With only an app id the country is the first argument missing.
    expectFailures({{{"discover", "1"}, "IndexError: list index out of range"}});
}

}  // namespace

TEST_F(Discover, AStopRequestEndsTheCommandWhileAutocompleteIsHeld) {
    store.handle(FakeAppStore::kHints, [](const Fakes::Request&) {
        Fakes::Answer answer = FakeAppStore::hints({"yoga mat"});
        // A held answer keeps the request open until release(), so the command is certain to be
        // waiting on the network when the stop arrives.
        answer.held = true;
        return answer;
    });
    std::stop_source stop;
    // run() blocks while the answer is held, so it needs a thread of its own to let this one
    // request the stop.
    auto running = std::async(std::launch::async,
                              [&] { return Engine::run({"discover", "1", "us", "yoga"}, db.get(), stop.get_token()); });
    // Stopping before the request is in flight would test a different path. The loop gives up
    // after 20000 waits of 1 ms so that a command that never asks cannot hang it.
    for (int i = 0; i < 20000 && store.inFlight() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(store.inFlight(), 1);
    stop.request_stop();
    // Bounded, not a timing: a command that ignored the request would wait for release().
    ASSERT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // run() reports the cancellation as a JSON reply with ok false, where dispatch and serpScores
    // throw.
    Value reply = Value::parse(running.get());
    EXPECT_EQ(reply["ok"], false) << reply.dump();
    EXPECT_TRUE(store.requests(FakeAppStore::kSearch).empty());
    store.release();
}
