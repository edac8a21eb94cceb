/*
 * Tests the watch command, which compares the rating counts an app and its rivals gained over a
 * window of days. The fixture opens a temporary database; the tests seed rivals, names and daily
 * counts, call the command through dispatch or watch() directly, and compare rows, the app's own
 * series and the gap. Days are written as "{day:D}" relative to today, so the expectations do not
 * age. Rows rank series, each one app in one country, across countries, while the gap stays within
 * the country asked for.
 */
#include <gtest/gtest.h>

#include "engine/EngineJson.h"
#include "engine/EngineRatings.h"
#include "engine/EngineValues.h"
#include "support/TestKit.h"

using Engine::Value;
using TestKit::TempDatabase;

namespace {

class Watch : public ::testing::Test {
protected:
    TempDatabase temp;
    // Declared after temp, so the connection is destroyed before the temporary database it was
    // opened from.
    std::unique_ptr<EngineDatabase> db = temp.open();

    // Rows ('{day:D}', app, cc, 4.0, count) from "D:count" pairs.
    void ratings(const std::string& app, const std::string& cc, const std::vector<std::pair<int, int>>& counts) {
        // Builds one INSERT for the whole series, so counts must hold at least one pair: without a
        // row the statement would be incomplete. The day placeholder stays in the text handed to
        // seed().
        std::string sql = "INSERT INTO ratings VALUES ";
        for (std::size_t i = 0; i < counts.size(); ++i)
            sql += std::string(i ? "," : "") + "('{day:" + std::to_string(counts[i].first) + "}','" + app + "','" + cc +
                   "',4.0," + std::to_string(counts[i].second) + ")";
        temp.seed(sql);
    }
};

// "app cc gain pct points" per row.
std::vector<std::string> summary(const Value& rows) {
    // The numbers go through dump(), so a null percentage shows as "null" and a whole one without
    // decimals.
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row["app_id"].get<std::string>() + " " + row["cc"].get<std::string>() + " " +
                      row["gain"].dump() + " " + row["pct"].dump() + " " + row["points"].dump());
    return out;
}

TEST_F(Watch, SamplesCarryCountsForwardAndRankTheGainers) {
    // App 1 has seven rivals. App 6 has an empty name and app 5 no name row, so both are shown by
    // their id further down.
    temp.seed("INSERT INTO rivals VALUES ('1','9'),('1','8'),('1','7'),('1','6'),('1','5'),('1','4'),('1','3');"
              "INSERT INTO rating_apps VALUES ('8','Eight','d'),('9','Nine','d'),('6','','d');");
    ratings("1", "us", {{-30, 500}, {0, 520}});
    // The sample days of 30 days: 30, 25, 20, 15, 10 and 5 days ago, and today.
    ratings("9", "gb", {{-30, 1000}, {-25, 1010}, {-20, 1020}, {-15, 1030}, {-10, 1040}, {-5, 1050}, {0, 1100}});
    // Carried from 3 days before the window over the gaps; a NULL count is skipped.
    ratings("8", "us", {{-33, 200}, {-12, 260}, {0, 290}});
    temp.seed("INSERT INTO ratings VALUES ('{day:-5}','8','us',4.0,NULL);");
    // 4 days before the window is too early: nothing to carry into the first sample.
    ratings("7", "us", {{-34, 10}, {0, 99}});
    // Equal gains keep the order in which their series first appear.
    ratings("6", "gb", {{-31, 100}, {-2, 150}});
    ratings("5", "gb", {{-30, 10}, {-1, 60}});
    // Starts from zero: the gain of 25 still ranks, but there is nothing to take a percentage of,
    // so pct is null.
    ratings("4", "us", {{-30, 0}, {0, 25}});
    // A series without gain gets no row.
    ratings("3", "us", {{-30, 40}, {0, 40}});
    // App 99 is no rival of app 1, so its huge gain must not reach the rows or the gap.
    ratings("99", "us", {{-30, 1}, {0, 100000}});

    auto reply = Engine::dispatch({"watch", "1", "--days", "30"}, db.get());
    // Gain is the last point minus the first, and pct is the gain over the first. For app 8 the
    // 200 from 33 days ago fills the first four samples, 260 appears from the sample of 10 days
    // ago, and 290 - 200 = 90 is 45 percent of 200.
    EXPECT_EQ(summary(reply["rows"]),
              (std::vector<std::string>{"9 gb 100 10 [1000,1010,1020,1030,1040,1050,1100]",
                                        "8 us 90 45 [200,200,200,200,260,260,290]",
                                        "6 gb 50 50 [100,100,100,100,100,100,150]",
                                        "5 gb 50 500 [10,10,10,10,10,10,60]", "4 us 25 null [0,0,0,0,0,0,25]"}));
    EXPECT_EQ(Engine::json(reply["rows"][0]),
              R"({"app_id":"9","avg":4.0,"cc":"gb","count":1100,"gain":100,"name":"Nine","ours":false,"pct":10,)"
              R"("points":[1000,1010,1020,1030,1040,1050,1100]})");
    EXPECT_EQ(reply["rows"][2]["name"], "6");
    EXPECT_EQ(reply["rows"][3]["name"], "5");
    // The app's own series comes apart from the ranked rows: 520 - 500 = 20, which is 4 percent of
    // 500.
    EXPECT_EQ(summary(Value::array({reply["ours"]})), (std::vector<std::string>{"1 us 20 4 [500,500,500,500,500,500,520]"}));
    EXPECT_EQ(reply["ours"]["ours"], true);
    // The leader of us gains 90 against our 20.
    EXPECT_EQ(reply["gap"], 4.5);
    // App 9 gains more, but in gb; the gap looks at us, the country taken when --cc is left out.
    EXPECT_EQ(reply["gap_name"], "Eight");
    EXPECT_EQ(reply["day"], Engine::day(0));
    EXPECT_EQ(reply["days"], 30);
    EXPECT_EQ(reply["cc"], "us");
    // Counts the rivals listed, including those that earned no row.
    EXPECT_EQ(reply["rivals"], 7);
    EXPECT_EQ(reply["countries"], 2);
    // The oldest day comes from rival 7, although that series starts too early to be ranked.
    EXPECT_EQ(reply["since"], Engine::day(-34));

    // The executable answers the same.
    auto run = TestKit::ostralyn({"--engine", "watch", "1", "--days", "30"}, {{"VT_DB", temp.path().string()}});
    EXPECT_EQ(run.out, Engine::json(reply) + "\n");
}

TEST_F(Watch, LeaderOutsideTheFirstTenStillSetsTheGap) {
    std::string rivals = "INSERT INTO rivals VALUES ('1','50')";
    // Apps 10 to 20 gain 100 to 110 in gb, enough to fill the ten rows and push app 50 with its
    // gain of 5 out of them.
    for (int i = 0; i < 11; ++i) {
        rivals += ",('1','" + std::to_string(10 + i) + "')";
        ratings(std::to_string(10 + i), "gb", {{-7, 0}, {0, 100 + i}});
    }
    temp.seed(rivals + "; INSERT INTO rating_apps VALUES ('50','Small','d');");
    ratings("50", "us", {{-7, 10}, {0, 15}});
    ratings("1", "us", {{-7, 10}, {0, 12}});

    auto reply = Engine::watch(*db, "1", 7, "us", 10);
    EXPECT_EQ(reply["rows"].size(), 10u);
    EXPECT_EQ(reply["rows"][0]["app_id"], "20");
    // App 50 gains 5 in us against our 2.
    EXPECT_EQ(reply["gap"], 2.5);
    EXPECT_EQ(reply["gap_name"], "Small");

    // Without an own gain the gap is null while the leader is still named.
    temp.seed("DELETE FROM ratings WHERE app_id='1'");
    reply = Engine::watch(*db, "1", 7, "us", 10);
    EXPECT_EQ(reply["ours"], nullptr);
    EXPECT_EQ(reply["gap"], nullptr);
    EXPECT_EQ(reply["gap_name"], "Small");
}

TEST_F(Watch, WithoutRivalsOrRows) {
    // With neither rivals nor own ratings the reply is the short form, without day, gap or since;
    // days falls back to 30.
    EXPECT_EQ(Engine::json(Engine::dispatch({"watch", "1"}, db.get())),
              R"({"countries":0,"days":30,"ok":true,"ours":null,"rivals":0,"rows":[]})");
    ratings("1", "us", {{-10, 10}, {0, 30}});
    // The count from 10 days ago lies 3 days before the 7-day window, just near enough to be
    // carried into its first sample. The country is taken in lower case. Own ratings alone leave
    // since null and countries at 0, as both describe rivals.
    EXPECT_EQ(Engine::json(Engine::dispatch({"watch", "1", "--cc", "US", "--days", "7"}, db.get())),
              TestKit::withDays(R"({"cc":"us","countries":0,"day":"{day:0}","days":7,"gap":null,"gap_name":null,)"
                                R"("ok":true,"ours":{"app_id":"1","avg":4.0,"cc":"us","count":30,"gain":20,"name":"1",)"
                                R"("ours":true,"pct":200,"points":[10,10,10,10,10,10,10,30]},"rivals":0,"rows":[],)"
                                R"("since":null})"));
}

TEST_F(Watch, SampleDaysFollowTheWindow) {
    std::vector<std::pair<int, int>> daily;
    // The count drops by one per day back, so each point tells its own day: 970 is 30 days ago.
    for (int i = 0; i <= 40; ++i) daily.push_back({-i, 1000 - i});
    ratings("1", "us", daily);
    struct Case {
        std::int64_t days;
        std::string points;
    };
    // Samples step back evenly from the start of the window and end with today. For 13 days the
    // step is 2, from 987 (13 days ago) to 999 (yesterday), and today follows after one day. Short
    // windows take each day, and zero or less leaves today alone.
    const Case cases[] = {
        {30, "[970,975,980,985,990,995,1000]"},
        {7, "[993,994,995,996,997,998,999,1000]"},
        {13, "[987,989,991,993,995,997,999,1000]"},
        {5, "[995,996,997,998,999,1000]"},
        {1, "[999,1000]"},
        {0, "[1000]"},
        {-3, "[1000]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(Engine::watch(*db, "1", c.days, "us", 10)["ours"]["points"].dump(), c.points);
    }
}

TEST_F(Watch, DaysOutsideTheCalendarAreRefused) {
    ratings("1", "us", {{0, 10}});
    // The first two fit a 64-bit integer, so they pass parsing and must be caught in the day
    // arithmetic. 3000000 days are about 8200 years: counted back from today they fall before year
    // 1, counted ahead after year 9999.
    for (std::string days : {"-9223372036854775808", "9223372036854775807", "3000000", "-3000000"}) {
        SCOPED_TRACE(days);
        EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch({"watch", "1", "--days", days}, db.get()); }),
                  "ValueError: --days " + days + " reaches outside the calendar");
    }
    // The failure texts follow Python's wording for int() and list indexing, and are compared in
    // full.
    EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch({"watch", "1", "--days", "x"}, db.get()); }),
              "ValueError: invalid literal for int() with base 10: 'x'");
    EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch({"watch"}, db.get()); }), "IndexError: list index out of range");
    // About 1916 years back is still after year 1, so a window this long is accepted.
    EXPECT_TRUE(Engine::dispatch({"watch", "1", "--days", "700000"}, db.get())["ok"]);
}

}  // namespace
