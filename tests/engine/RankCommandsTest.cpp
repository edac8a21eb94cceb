// The rank commands through the built executable against the fake App Store.

#include <gtest/gtest.h>

#include "engine/RankTrackingFixture.h"

namespace {

std::string sqliteShell(const std::filesystem::path& db, const std::string& sql) {
    return TestKit::shellOutput("sqlite3 '" + db.string() + "' \"" + sql + "\"");
}

class RankCommands : public RankTracking {
protected:
    TestKit::Run engine(const std::vector<std::string>& command) {
        std::vector<std::string> arguments{"--engine"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return TestKit::ostralyn(arguments, {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}});
    }
};

TEST_F(RankCommands, RanksRepliesWithItsCountsAndRowsLand) {
    track({"photo", "editor"});
    results = {{"photo", {"9", "123"}}, {"editor", {"9"}}};
    auto run = engine({"ranks", "123", "US", "--max", "25"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, R"({"checked":2,"due":2,"errors":0,"lookups":1,"ok":true,"shallow":0,"throttle_hits":0,)"
                       R"("throttled":false})" "\n");
    EXPECT_EQ(sqliteShell(temp.path(), "SELECT term, rank, results FROM ranks ORDER BY term"), "editor||1\nphoto|2|2\n");
    EXPECT_EQ(sqliteShell(temp.path(), "SELECT term, json_extract(top, '$[0].name') FROM serp ORDER BY term"),
              "editor|App 9\nphoto|App 9\n");
    EXPECT_EQ(engine({"ranks", "123", "us", "--max", "x"}).out,
              R"({"error":"ValueError: invalid literal for int() with base 10: 'x'","ok":false})" "\n");
}

TEST_F(RankCommands, SerpFillTakesTheTermsAroundItsOption) {
    track({"photo"});
    results = {{"photo", {"123"}}, {"editor", {"5"}}, {"20", {"5"}}};
    auto run = engine({"serp-fill", "123", "us", "photo", "--max", "20", "editor"});
    EXPECT_EQ(run.out, R"({"app_id":"123","cc":"us","due":2,"errors":0,"filled":2,"missing":2,"ok":true})" "\n");
    EXPECT_EQ(sqliteShell(temp.path(), "SELECT term FROM serp ORDER BY term"), "editor\nphoto\n");
    EXPECT_EQ(sqliteShell(temp.path(), "SELECT term, rank FROM ranks"), "photo|1\n");
    EXPECT_EQ(engine({"serp-fill", "123"}).out, R"({"error":"IndexError: list index out of range","ok":false})" "\n");
}

TEST_F(RankCommands, CatchupAndListReadBackTheDay) {
    track({"photo"});
    results = {{"photo", {"123"}}};
    auto catchup = engine({"catchup"});
    Engine::Value reply = Engine::Value::parse(catchup.out);
    EXPECT_EQ(reply["pairs"][0]["checked"], 1);
    EXPECT_EQ(engine({"catchup"}).out.find(R"("skipped":true)") != std::string::npos, true);

    Engine::Value list = Engine::Value::parse(engine({"list", "123", "US"}).out);
    EXPECT_EQ(list["cc"], "us");
    EXPECT_EQ(list["terms"][0]["rank"], 1);
    EXPECT_EQ(list["terms"][0]["leader"], "App 123");
    EXPECT_EQ(list["stale"]["is_stale"], false);
}

}  // namespace
