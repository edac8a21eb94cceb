/*
 * Checks how the engine turns the search results for a keyword into phrase suggestions: listings
 * are split into words and word pairs, counted by app, and joined with stored popularity,
 * difficulty and tracking. The fixture tests fill results, listings and the database before they
 * call Engine::competitors, which works from what it finds there. The last two tests go through
 * the command line and the dispatcher, where argument parsing and the printed JSON matter too.
 */
#include <gtest/gtest.h>

#include "engine/EngineResearch.h"
#include "ResearchFixture.h"

using Engine::Value;
using Fakes::FakeAppStore;

namespace {

class Competitors : public Research {};

TEST_F(Competitors, ScoredPhrasesFirstThenThoseWithoutPopularity) {
    Strings ids;
    // Seventeen results, two more than are mined: 26 and 27 have listings but must not be looked
    // up.
    for (int i = 11; i <= 27; ++i) ids.push_back(std::to_string(i));
    results["focus"] = ids;
    listings["11"] = {"Focus", "Focus Timer"};  // "focus" twice in one app counts once
    listings["12"] = {"Timer", ""};
    // Pairs are formed in both orders, so this listing and the subtitle of 11 each give "focus
    // timer" and "timer focus", two apps for either phrase.
    listings["14"] = {"Timer Focus", ""};
    for (int i = 15; i <= 27; ++i) listings[std::to_string(i)] = {"Zen", ""};
    // Only timer has a serp row and only focus is tracked by app 9, so one expected row carries a
    // difficulty and another one is marked as tracked.
    temp.seed("INSERT INTO console_pop VALUES ('{day:-1}','us','timer',50,'console'),('{day:-1}','us','focus',50,'console'),"
              "  ('{day:-1}','us','focus timer',70,'console'),('{day:-1}','us','zen',5,'console');"
              "INSERT INTO serp VALUES ('{day:-1}','us','timer','[]',42.5);"
              "INSERT INTO tracked VALUES ('9','us','focus','d','manual');");

    auto reply = Engine::competitors(*db, "us", "focus", std::string("9"), 0);

    // Only the first 15 results are mined; 13 has no listing and is left out.
    EXPECT_EQ(sent(FakeAppStore::kLockup, "id"), (Strings{"11,12,13,14,15,16,17,18,19,20,21,22,23,24,25"}));
    ASSERT_EQ(reply["competitors"].size(), 14u);
    EXPECT_EQ(reply["competitors"][0], Value({{"id", "11"}, {"name", "Focus"}, {"subtitle", "Focus Timer"}}));
    EXPECT_EQ(reply["competitors"][2]["id"], "14");
    // "zen" (popularity 5) is a candidate but in neither group.
    EXPECT_EQ(reply["candidates"], 5);
    // Popularity falls from 70 to 50, and the phrase without one comes last although two apps use
    // it. The 3 for timer comes from apps 11, 12 and 14.
    Value rows = Value::array({
        {{"apps_using", 2}, {"pop", 70}, {"term", "focus timer"}, {"tracked", false}},
        {{"apps_using", 2}, {"pop", 50}, {"term", "focus"}, {"tracked", true}},
        {{"apps", nullptr}, {"apps_using", 3}, {"difficulty", 42.5}, {"pop", 50}, {"term", "timer"}, {"tracked", false}},
        {{"apps_using", 2}, {"pop", nullptr}, {"term", "timer focus"}, {"tracked", false}},
    });
    EXPECT_EQ(reply["rows"], rows);
    EXPECT_EQ(reply["need_pop"], Value::array({"timer focus"}));
    EXPECT_EQ(reply["console_error"], "No Apple popularity yet for 1 phrases. Sign in to Apple Ads to score them.");
    EXPECT_EQ(reply["keyword"], "focus");
}

TEST_F(Competitors, TwoHundredRowsWithoutPopularityButEveryPhraseInNeedPop) {
    // Words in separate segments: k words give k singles and k(k-1) pairs, 225 + 25 + 1 phrases.
    auto words = [](char first, int count) {
        std::string text;
        // Starting from a std::string makes each + append; added to a bare literal, the char would
        // move a pointer instead.
        for (int i = 0; i < count; ++i) text += std::string(i ? " | " : "") + "q" + first + char('a' + i);
        return text;
    };
    results["quiz"] = {"1", "2", "3"};
    listings["1"] = {words('a', 15), ""};
    listings["2"] = {words('b', 5), ""};
    // Popularity below 6 is not enough to be scored, and is no longer missing either.
    temp.seed("INSERT INTO console_pop VALUES ('{day:-1}','us','qaa',5,'console');");
    listings["3"] = {"Qca", ""};

    auto reply = Engine::competitors(*db, "us", "quiz", std::nullopt, 0);
    EXPECT_EQ(reply["candidates"], 251);
    // One fewer than the candidates, because qaa has a popularity of 5. That is also why the list
    // opens with a pair and not with qaa itself.
    ASSERT_EQ(reply["need_pop"].size(), 250u);
    EXPECT_EQ(reply["need_pop"][0], "qaa qab");
    ASSERT_EQ(reply["rows"].size(), 200u);
    for (const auto& row : reply["rows"]) ASSERT_EQ(row["pop"], nullptr);
    EXPECT_EQ(reply["rows"][0]["term"], "qaa qab");
    EXPECT_EQ(reply["console_error"], "No Apple popularity yet for 250 phrases. Sign in to Apple Ads to score them.");
}

TEST_F(Competitors, WithEveryPopularityKnownThereIsNoConsoleError) {
    results["calm"] = {"1"};
    listings["1"] = {"Calm", ""};
    // With 6 the phrase is scored, while the 5 in the tests above was not. need_pop stays in the
    // reply as an empty array, but console_error is left out altogether.
    temp.seed("INSERT INTO console_pop VALUES ('{day:-1}','us','calm',6,'console');");
    auto reply = Engine::competitors(*db, "us", "calm", std::nullopt, 0);
    EXPECT_FALSE(reply.contains("console_error"));
    EXPECT_EQ(reply["need_pop"], Value::array());
    EXPECT_EQ(reply["rows"], Value::array({{{"apps_using", 1}, {"pop", 6}, {"term", "calm"}, {"tracked", false}}}));
}

TEST(CompetitorsCommand, EndToEnd) {
    FakeAppStore store;
    TestKit::TempDatabase temp;
    store.script(FakeAppStore::kSearch, {FakeAppStore::search({{"5"}})});
    store.script(FakeAppStore::kLockup, {FakeAppStore::json({{"results", {{"5", {{"name", "Calm"}}}}}})});
    // Options may stand between the words of the keyword: what remains is joined with a space to
    // "Calm Sleep", its case kept, while DE becomes de.
    auto run = TestKit::ostralyn({"--engine", "competitors", "DE", "--score", "0", "Calm", "Sleep", "--app", "3"},
                                 {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}});
    EXPECT_EQ(run.status, 0);
    // Candidates come from the listing alone, so sleep is not among them. The lookup reply has no
    // subtitle, which is printed as an empty string.
    EXPECT_EQ(run.out,
              R"({"candidates":1,"cc":"de","competitors":[{"id":"5","name":"Calm","subtitle":""}],)"
              R"("console_error":"No Apple popularity yet for 1 phrases. Sign in to Apple Ads to score them.",)"
              R"("keyword":"Calm Sleep","need_pop":["calm"],"ok":true,)"
              R"("rows":[{"apps_using":1,"pop":null,"term":"calm","tracked":false}]})"
              "\n");
    auto searches = store.requests(FakeAppStore::kSearch);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].value("term"), "Calm Sleep");
}

TEST(CompetitorsCommand, DispatcherArguments) {
    // Missing words and an option without its value end in the same index error; a score that is
    // not a number has its own.
    expectFailures({
        {{"competitors"}, "IndexError: list index out of range"},
        {{"competitors", "us", "calm", "--score", "x"}, "ValueError: invalid literal for int() with base 10: 'x'"},
        {{"competitors", "us", "calm", "--app"}, "IndexError: list index out of range"},
    });
}

}  // namespace
