/*
 * Checks the rivals report, which lists an app and then its rivals in one country, with the newest
 * rating, the changes over 7 and 30 days and a history for each. The tests seed ratings, rival
 * pairs and names into a temporary database and read the reply through the function, the
 * dispatcher or the executable. The sample rows cover apps without ratings, rows from other
 * countries and the cap on history length.
 */
#include <gtest/gtest.h>

#include "engine/EngineJson.h"
#include "engine/EngineRatings.h"
#include "engine/EngineValues.h"
#include "support/TestKit.h"

using Engine::Value;
using TestKit::TempDatabase;

namespace {

class Rivals : public ::testing::Test {
protected:
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
};

// "app name ours day count count_7d count_30d history-length" per row.
std::vector<std::string> summary(const Value& reply) {
    std::vector<std::string> out;
    for (const auto& row : reply["rows"]) {
        // The day is written as its distance from today, "d0" being today, so the expected texts
        // hold on whatever date the tests run.
        std::string day = row["day"].is_string() ? "d" + std::to_string(*Engine::daysBetween(Engine::day(0), row["day"]))
                                                 : "null";
        out.push_back(row["app_id"].get<std::string>() + " " + row["name"].dump() + " " + row["ours"].dump() + " " +
                      day + " " + row["count"].dump() + " " + row["count_7d"].dump() + " " +
                      row["count_30d"].dump() + " " + std::to_string(row["history"].size()));
    }
    return out;
}

TEST_F(Rivals, AppThenRivalsWithCountChangesAndHistory) {
    std::string sql = "INSERT INTO ratings VALUES ";
    // The app: daily rows for the last 10 days, so only the 7-day reference exists.
    for (int i = 0; i < 10; ++i)
        sql += "('{day:-" + std::to_string(i) + "}','1','us',4.5," + std::to_string(200 - 2 * i) + "),";
    // Rival 9: rows every few days; the references are 9 and 40 days old.
    sql += "('{day:0}','9','us',4.0,300),('{day:-5}','9','us',4.0,290),('{day:-9}','9','us',4.0,280),"
           "('{day:-40}','9','us',4.0,250),('{day:0}','9','gb',4.0,7);";
    temp.seed(sql +
              "INSERT INTO rivals VALUES ('1','9'),('1','1'),('1','8'),('2','7');"
              "INSERT INTO rating_apps VALUES ('1','Mine','d'),('8','Eight','d');");

    // The pair that names app 1 as its own rival yields a second, equal row, also marked as ours.
    // Rivals come out by id, not in the order they were inserted, and app 8 keeps its row although
    // it has no ratings.
    EXPECT_EQ(summary(Engine::rivals(*db, "1", "us")),
              (std::vector<std::string>{"1 \"Mine\" true d0 200 14 null 10", "1 \"Mine\" true d0 200 14 null 10",
                                        "8 \"Eight\" false null null null null 0",
                                        "9 null false d0 300 20 50 4"}));
    // Never snapshotted in de: nulls and an empty history, the name still there.
    EXPECT_EQ(Engine::json(Engine::rivals(*db, "2", "de")),
              R"({"app_id":"2","cc":"de","ok":true,"rows":[)"
              R"({"app_id":"2","avg":null,"count":null,"count_30d":null,"count_7d":null,"day":null,"history":[],)"
              R"("name":null,"ours":true},)"
              R"({"app_id":"7","avg":null,"count":null,"count_30d":null,"count_7d":null,"day":null,"history":[],)"
              R"("name":null,"ours":false}]})");
}

TEST_F(Rivals, ReadsAtMostSixtyRows) {
    std::string sql = "INSERT INTO ratings VALUES ";
    for (int i = 0; i < 70; ++i)
        sql += std::string(i ? "," : "") + "('{day:-" + std::to_string(i) + "}','1','us',4.5," + std::to_string(1000 - i) + ")";
    temp.seed(sql);
    auto row = Engine::rivals(*db, "1", "us")["rows"][0];
    EXPECT_EQ(row["history"].size(), 60u);
    // Of the 70 rows the newest 60 remain, days 0 to -59, listed oldest first. The 30-day
    // reference lies well inside them: 1000 - 970 = 30.
    EXPECT_EQ(row["history"][0]["day"], Engine::day(-59));
    EXPECT_EQ(row["count_30d"], 30);
}

TEST_F(Rivals, CountryDefaultsToUsAndIsLowerCased) {
    temp.seed("INSERT INTO ratings VALUES ('{day:0}','123','de',4.0,5);");
    // No row exists for us, and the reply still names that country instead of failing.
    EXPECT_EQ(Engine::dispatch({"rivals", "123"}, db.get())["cc"], "us");
    auto reply = Engine::dispatch({"rivals", "123", "DE"}, db.get());
    EXPECT_EQ(reply["cc"], "de");
    // The count is found only if the code was lower-cased before the query, since the stored code
    // is "de".
    EXPECT_EQ(reply["rows"][0]["count"], 5);
    EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch({"rivals"}, db.get()); }), "IndexError: list index out of range");

    auto run = TestKit::ostralyn({"--engine", "rivals", "123", "DE"}, {{"VT_DB", temp.path().string()}});
    // A single row from today has nothing older to be measured against, so both changes are null
    // while the history still holds that row.
    EXPECT_EQ(run.out, TestKit::withDays(R"({"app_id":"123","cc":"de","ok":true,"rows":[{"app_id":"123","avg":4.0,)"
                                         R"("count":5,"count_30d":null,"count_7d":null,"day":"{day:0}","history":[)"
                                         R"({"avg":4.0,"count":5,"day":"{day:0}"}],"name":null,"ours":true}]})"
                                         "\n"));
}

}  // namespace
