/*
 * Seeds tracked keywords and past ranks, runs Engine::catchup and checks which pairs of app and
 * country it checks or skips. Pairs come with the most keywords first, and a pair's age is taken
 * from its newest rank day. One that is fresh enough is skipped; the others have their due terms
 * searched in the fake store and today's ranks written. Once a check is throttled, the pairs after
 * it are skipped too.
 */
#include <gtest/gtest.h>

#include "engine/EngineJson.h"
#include "engine/EngineRanks.h"
#include "engine/EngineValues.h"
#include "engine/RankTrackingFixture.h"

using Engine::Value;

namespace {

class Catchup : public RankTracking {};

TEST_F(Catchup, ChecksThePairsThatAreBehindMostKeywordsFirst) {
    // Pair 1 has today's rank for just one of its three terms. That is enough to count as fresh,
    // since the newest day of the pair decides.
    temp.seed(R"(
        INSERT INTO tracked VALUES ('1','us','a','d','manual'), ('1','us','b','d','manual'), ('1','us','c','d','manual'),
          ('1234567890','de','x','d','manual'), ('1234567890','de','y','d','manual'), ('3','us','z','d','manual');
        INSERT INTO ranks VALUES ('{day:0}','1','us','a',4,10), ('{day:-1}','3','us','z',2,10);
    )");
    // Each search returns the same page, so app 3 is always first and 1234567890 second, as the
    // rows at the end show.
    store.handle(Fakes::FakeAppStore::kSearch,
                 [](const Fakes::Request&) { return Fakes::FakeAppStore::search({{"3", "1234567890"}}); });
    store.handle(Fakes::FakeAppStore::kLookup,
                 [](const Fakes::Request& r) { return Fakes::FakeAppStore::lookup({"3", "1234567890"}); });
    std::vector<std::string> labels;
    // Progress is reported once at 0 before the first term and then after each one; the skipped
    // pair reports nothing.
    Value reply = Engine::catchup(db.get(), 1, [&](const std::string& label, std::int64_t done, std::int64_t total) {
        labels.push_back(label + " " + std::to_string(done) + "/" + std::to_string(total));
    });

    const std::string today = Engine::day(0), yesterday = Engine::day(-1);
    Value expected = {
        {"day", today},
        {"ok", true},
        {"throttled", false},
        {"pairs",
         {{{"app_id", "1"}, {"cc", "us"}, {"terms", 3}, {"newest_rank_day", today}, {"age_days", 0}, {"skipped", true}},
          {{"app_id", "1234567890"}, {"cc", "de"}, {"terms", 2}, {"newest_rank_day", nullptr}, {"age_days", nullptr},
           {"checked", 2}, {"due", 2}, {"errors", 0}, {"lookups", 1}, {"ok", true}, {"shallow", 0},
           {"throttle_hits", 0}, {"throttled", false}},
          {{"app_id", "3"}, {"cc", "us"}, {"terms", 1}, {"newest_rank_day", yesterday}, {"age_days", 1},
           {"checked", 1}, {"due", 1}, {"errors", 0}, {"lookups", 1}, {"ok", true}, {"shallow", 0},
           {"throttle_hits", 0}, {"throttled", false}}}},
    };
    // Compared as JSON text, so that a difference in the printed form of a value shows up too.
    EXPECT_EQ(Engine::json(reply), Engine::json(expected));
    EXPECT_EQ(labels, (std::vector<std::string>{"1234567890 DE 0/2", "1234567890 DE 1/2", "1234567890 DE 2/2",
                                                "3 US 0/1", "3 US 1/1"}));
    EXPECT_EQ(temp.rows("SELECT app_id, cc, term, rank FROM ranks WHERE day='" + today + "' AND app_id<>'1' ORDER BY 1, 3"),
              (std::vector<std::string>{"1234567890|de|x|2", "1234567890|de|y|2", "3|us|z|1"}));
}

// The pairs have three, two and one terms, so the throttled pair comes first and the other two
// show what follows it.
TEST_F(Catchup, AThrottledCheckSkipsTheRest) {
    temp.seed(R"(
        INSERT INTO tracked VALUES ('1','us','a','d','manual'), ('1','us','b','d','manual'), ('1','us','c','d','manual'),
          ('2','us','d','d','manual'), ('2','us','e','d','manual'), ('3','us','f','d','manual');
        INSERT INTO ranks VALUES ('{day:0}','3','us','f',1,10);
    )");
    throttled = {"a", "b", "c"};
    Value reply = Engine::catchup(db.get(), 1);
    EXPECT_EQ(reply["throttled"], true);
    const auto& pairs = reply["pairs"];
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0]["throttled"], true);
    EXPECT_EQ(pairs[0]["checked"], 0);
    // The pair that met the throttle was tried, so it has a checked count of 0 and no skipped
    // mark. The pair after it has the reverse.
    EXPECT_EQ(pairs[0].count("skipped"), 0u);
    EXPECT_EQ(pairs[1]["skipped"], true);
    EXPECT_EQ(pairs[1]["throttled"], true);
    EXPECT_EQ(pairs[1].count("checked"), 0u);
    // Fresh anyway: skipped for its age, not for the throttle.
    EXPECT_EQ(pairs[2]["skipped"], true);
    EXPECT_EQ(pairs[2].count("throttled"), 0u);
    // The second pair must not have reached the store at all.
    for (const auto& term : searched()) EXPECT_NE(term, "d");
}

// A pair is checked when its age in days is at least the minimum. The seeded ages are 0 for pair
// 1, -2 for pair 2, whose day lies in the future, and none for pair 3.
TEST_F(Catchup, MinimumAgeDecidesWhoIsChecked) {
    temp.seed(R"(
        INSERT INTO tracked VALUES ('1','us','a','d','manual'), ('1','us','b','d','manual'), ('1','us','c','d','manual'),
          ('2','us','d','d','manual'), ('2','us','e','d','manual'), ('3','us','f','d','manual');
        INSERT INTO ranks VALUES ('{day:0}','1','us','a',1,10), ('{day:2}','2','us','d',1,10), ('garbage','3','us','f',1,10);
    )");
    // With a minimum of 0, pair 1 passes and pair 2 at -2 does not; with 1 both are skipped; with
    // -5 both are checked.
    struct Case {
        std::int64_t minAge;
        std::vector<bool> skipped;  // pairs 1, 2, 3
    } cases[] = {
        {0, {false, true, false}},  // today is old enough; a day in the future never is
        {1, {true, true, false}},   // a day that does not parse is always checked
        {-5, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minAge);
        // Only the rows of the seed count for the age: drop what the previous check wrote.
        temp.seed("DELETE FROM ranks WHERE results <> 10;");
        Value reply = Engine::catchup(db.get(), c.minAge);
        std::vector<bool> skipped;
        // A checked pair has no skipped key, so the default stands for it.
        for (const auto& pair : reply["pairs"]) skipped.push_back(pair.value("skipped", false));
        EXPECT_EQ(skipped, c.skipped);
        // The unreadable day is reported as no age, whatever the minimum.
        EXPECT_EQ(reply["pairs"][2]["age_days"], nullptr);
    }
}

TEST_F(Catchup, NothingTrackedAndTheCommand) {
    // Without tracked keywords the reply keeps its shape, with an empty list instead of an error.
    EXPECT_EQ(Engine::json(Engine::catchup(db.get(), 1)),
              R"({"day":")" + Engine::day(0) + R"(","ok":true,"pairs":[],"throttled":false})");
    EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch({"catchup", "--min-age", "x"}, db.get()); }),
              "ValueError: invalid literal for int() with base 10: 'x'");
    // The command also works without --min-age.
    EXPECT_EQ(Engine::dispatch({"catchup"}, db.get())["pairs"], Value::array());
}

}  // namespace
