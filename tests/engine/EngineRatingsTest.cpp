/*
 * Checks the ratings report: per country the newest count, its change over 7 and 30 days and a
 * history, then totals and a weighted average over the countries. The first groups seed rows and
 * read them back without touching a store. The live ones first snapshot through a fake store and
 * then report from the same table, so seeded older rows serve as references for the fresh ones.
 * The last test runs the command through the executable and compares its exact output.
 */
#include <gtest/gtest.h>

#include "engine/EngineJson.h"
#include "engine/EngineRatings.h"
#include "engine/EngineValues.h"
#include "store/StoreFixture.h"
#include "support/TestKit.h"

using Engine::Value;
using Fakes::Answer;
using Fakes::FakeAppStore;
using TestKit::TempDatabase;

namespace {

// No store is set up here, so these tests ask for stored data: they pass false as the last
// argument of ratings, or --stored to dispatch.
class Ratings : public ::testing::Test {
protected:
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
};

// "cc count count_7d count_30d avg_30d history-length" per country row.
std::vector<std::string> summary(const Value& reply) {
    // The numbers go through dump so that a missing value shows as null and stays distinct from 0.
    std::vector<std::string> out;
    for (const auto& row : reply["countries"])
        out.push_back(row["cc"].get<std::string>() + " " + row["count"].dump() + " " + row["count_7d"].dump() + " " +
                      row["count_30d"].dump() + " " + row["avg_30d"].dump() + " " +
                      std::to_string(row["history"].size()));
    return out;
}

TEST(RatingHelpers, DifferenceTruncatesAndKeepsNull) {
    struct Case {
        Value a, b, expected;
    };
    // Fractions are cut toward zero: 1 less 5.9 is -4.9 and gives -4, not -5. Text that is no
    // number counts as 0 and true as 1, null on either side gives null, and a result too large for
    // 64 bits stops at the largest value.
    const Case cases[] = {
        {1000, 988, 12},   {5.9, 1, 4},         {1, 5.9, -4},       {"x", 3, -3},
        {true, 0, 1},      {nullptr, 1, nullptr}, {1, nullptr, nullptr}, {1e300, 0, INT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.dump() + " - " + c.b.dump());
        EXPECT_EQ(Engine::difference(c.a, c.b), c.expected);
    }
    // The rows go in newest first and come out oldest first, with the keys of each entry in
    // alphabetical order.
    EXPECT_EQ(Engine::json(Engine::ratingHistory({{"2024-05-02", 4.5, 10}, {"2024-05-01", nullptr, 9}})),
              R"([{"avg":null,"count":9,"day":"2024-05-01"},{"avg":4.5,"count":10,"day":"2024-05-02"}])");
}

TEST_F(Ratings, CountriesAreStoredCodesAndEveryStorefrontSorted) {
    temp.seed("INSERT INTO ratings VALUES ('d','1','zz',4,1),('d','1',NULL,4,1),('d','1','us',4,1);");
    auto codes = Engine::ratingCountries(*db);
    // The 177 codes are 175 storefronts plus the two stored codes that are not among them: zz, and
    // the missing code, which reads as the empty text and sorts first. The stored us adds nothing,
    // being a storefront already.
    EXPECT_EQ(codes.size(), 177u);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_EQ(codes.front(), "");
    EXPECT_EQ(codes[1], "ae");
    EXPECT_EQ(codes.back(), "zz");
}

TEST_F(Ratings, StoredReportMeasuresAgainstTheNewestRowOnOrBeforeEachReference) {
    temp.seed(
        // us: the 7-day reference is 9 days old (the 6-day-old row is too new).
        "INSERT INTO ratings VALUES ('{day:0}','1','us',4.62,1000),('{day:-6}','1','us',4.6,995),"
        "('{day:-9}','1','us',4.55,988),('{day:-31}','1','us',4.5,900),"
        // fr: a row exactly 7 days old is the reference.
        "('{day:0}','1','fr',4.0,500),('{day:-7}','1','fr',4.0,480),('{day:-8}','1','fr',4.0,470),"
        // gb: only the last five days.
        "('{day:-1}','1','gb',5.0,500),('{day:-4}','1','gb',5.0,490),"
        // de and it: the newest count is 0 or missing, so older rows do not help.
        "('{day:0}','1','de',4.0,0),('{day:-3}','1','de',4.0,300),('{day:0}','1','it',4.0,NULL),"
        "('{day:-2}','1','it',4.0,70),"
        // jp: no average; counts for the total, not for the weighted average. Its
        // 40-day-old row is the reference of both windows.
        "('{day:0}','1','jp',NULL,50),('{day:-40}','1','jp',4.0,40),"
        "('{day:0}','2','us',1.0,99999);"
        "INSERT INTO rating_apps VALUES ('1','Photo Pro','d');");
    auto reply = Engine::dispatch({"ratings", "1", "--stored"}, db.get());
    // us gains 1000 - 988 = 12 in 7 days and 1000 - 900 = 100 in 30, and its average rises by 4.62
    // - 4.5 = 0.12, without a binary tail. fr has no row 30 days old, so that change is null, not
    // 0. Countries run from the highest count down, and equal counts, such as fr and gb at 500, by
    // code.
    EXPECT_EQ(summary(reply), (std::vector<std::string>{"us 1000 12 100 0.12 4", "fr 500 20 null null 3",
                                                        "gb 500 null null null 2", "jp 50 10 10 null 2"}));
    // 1000 + 500 + 500 + 50. The 99999 of app 2 must not leak in, and de and it are left out.
    EXPECT_EQ(reply["total"], 2050);
    // (4.62 × 1000 + 4 × 500 + 5 × 500 + 0 × 50) / 2050
    EXPECT_EQ(reply["avg"], 4.45);
    // 12 from us, 20 from fr and 10 from jp; the null of gb adds nothing.
    EXPECT_EQ(reply["total_7d"], 42);
    EXPECT_EQ(reply["name"], "Photo Pro");
    EXPECT_EQ(reply["app_id"], "1");
    EXPECT_EQ(Engine::json(reply["countries"][1]),
              Engine::json(Value::parse(TestKit::withDays(
                  R"({"avg":4.0,"avg_30d":null,"cc":"fr","count":500,"count_30d":null,"count_7d":20,"day":"{day:0}",)"
                  R"("history":[{"avg":4.0,"count":470,"day":"{day:-8}"},{"avg":4.0,"count":480,"day":"{day:-7}"},)"
                  R"({"avg":4.0,"count":500,"day":"{day:0}"}]})"))));

    // Given countries, lower-cased, keep their order between equal counts; repeats stay.
    EXPECT_EQ(summary(Engine::ratings(*db, "1", {"GB", "fr", "de", "xx", "gb"}, false)),
              (std::vector<std::string>{"gb 500 null null null 2", "fr 500 20 null null 3", "gb 500 null null null 2"}));
}

TEST_F(Ratings, WeightedAverageAndAnAppWithoutRows) {
    temp.seed("INSERT INTO ratings VALUES ('{day:0}','1','us',4.0,100),('{day:-1}','1','gb',5.0,300);");
    auto reply = Engine::ratings(*db, "1", {}, false);
    EXPECT_EQ(reply["total"], 400);
    // (4 × 100 + 5 × 300) / 400 = 1900 / 400.
    EXPECT_EQ(reply["avg"], 4.75);
    EXPECT_EQ(summary(reply), (std::vector<std::string>{"gb 300 null null null 1", "us 100 null null null 1"}));
    // With a total of 0 there is nothing to divide by, so the average is null. An unknown app is
    // still an ok reply, not a failure.
    EXPECT_EQ(Engine::json(Engine::ratings(*db, "7", {}, false)),
              R"({"app_id":"7","avg":null,"countries":[],"name":null,"ok":true,"total":0,"total_7d":0})");
    EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch({"ratings"}, db.get()); }), "IndexError: list index out of range");
}

TEST_F(Ratings, HistoryHoldsAtMostNinetyRows) {
    std::string sql = "INSERT INTO ratings VALUES ";
    // One row per day with the count falling by one each day back, so a change in count equals the
    // age of its reference row.
    for (int i = 0; i < 100; ++i) sql += std::string(i ? "," : "") + "('{day:-" + std::to_string(i) + "}','1','us',4.0," + std::to_string(1000 - i) + ")";
    temp.seed(sql);
    auto row = Engine::ratings(*db, "1", {"us"}, false)["countries"][0];
    EXPECT_EQ(row["history"].size(), 90u);
    // The newest 90 rows are days 0 to -89, listed oldest first. Dropping the newest rows instead
    // would start the list at day -99.
    EXPECT_EQ(row["history"][0]["day"], Engine::day(-89));
    EXPECT_EQ(row["count_30d"], 30);
}

TEST_F(Ratings, RowsWithoutADaySortAfterDatedOnes) {
    temp.seed("INSERT INTO ratings VALUES ('2024-01-01','1','us',4.0,10),(NULL,'1','us',5.0,20),(NULL,'1','gb',3.0,5),"
              "('2024-01-02','2','us',1.0,1);");
    // A missing day reads as the empty text, which counts as older than any date. So the dated row
    // is the newest for us, although the undated one has the higher count.
    auto reply = Engine::ratings(*db, "1", {}, false);
    EXPECT_EQ(Engine::json(reply["countries"][0]["history"]),
              R"([{"avg":5.0,"count":20,"day":""},{"avg":4.0,"count":10,"day":"2024-01-01"}])");
    // The dated row of us lies before both reference days, so it is its own reference: 10 - 10 =
    // 0. The undated row of gb counts as on or before any day, which gives 0 as well, not null.
    EXPECT_EQ(summary(reply), (std::vector<std::string>{"us 10 0 0 0.0 2", "gb 5 0 0 0.0 1"}));
}

// An average that is not a number and a count that is not a whole number
// read as none, a day that is not text as the empty text, as the rules for
// missing values then say: the report holds only numbers where the ratings
// board reads numbers.
TEST_F(Ratings, StoredValuesOfTheWrongKindReadAsNone) {
    temp.seed("INSERT INTO ratings VALUES ('{day:0}','1','us','n/a',100), ('{day:-30}','1','us',4.0,90),"
              "('{day:0}','1','gb',4.5,12.5), ('{day:-1}','1','gb',4.5,10),"
              "('{day:0}','1','de',X'01',7), (NULL,'1','de',3.0,5), ('{day:-2}','1','fr',4.0,'many');");
    auto reply = Engine::ratings(*db, "1", {"us", "gb", "de", "fr"}, false);
    // gb's and fr's newest counts are no counts, so those countries are left out.
    EXPECT_EQ(summary(reply), (std::vector<std::string>{"us 100 10 10 null 2", "de 7 2 2 null 2"}));
    EXPECT_EQ(reply["countries"][0]["avg"], nullptr);
    EXPECT_EQ(Engine::json(reply["countries"][1]["history"]),
              R"([{"avg":3.0,"count":5,"day":""},{"avg":null,"count":7,"day":")" + Engine::day(0) + R"("}])");
    EXPECT_EQ(reply["total"], 107);
}

class LiveRatings : public StoreTest {
protected:
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();

    void SetUp() override {
        // Overriding SetUp replaces the base version, so it has to be called explicitly, here
        // before the handler is installed.
        StoreTest::SetUp();
        store.handle(FakeAppStore::kLookup, [](const Fakes::Request& request) {
            // us differs from all other countries in both values, so a total shows how many
            // countries were asked.
            bool us = request.value("country") == "us";
            return FakeAppStore::json({{"results",
                                        {{{"trackId", 123},
                                          {"trackName", "Photo Pro"},
                                          {"averageUserRating", us ? 4.5 : 4.0},
                                          {"userRatingCount", us ? 200 : 300}}}}});
        });
    }

    std::vector<std::string> countriesAsked() {
        std::vector<std::string> out;
        for (const auto& request : store.requests(FakeAppStore::kLookup)) out.push_back(request.value("country"));
        // Lookups may arrive in any order when they run in parallel, so the list is sorted before
        // it is compared.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(LiveRatings, SnapshotsTheGivenCountriesThenReports) {
    temp.seed("INSERT INTO ratings VALUES ('{day:-8}','123','us',4.4,150);");
    auto reply = Engine::dispatch({"ratings", "123", "US", "gb"}, db.get());
    EXPECT_EQ(countriesAsked(), (std::vector<std::string>{"gb", "us"}));
    // gb leads with 300 ratings although us was given first. The seeded row is 8 days old, so it
    // is the 7-day reference of us, 200 - 150 = 50, but too new for the 30-day one.
    EXPECT_EQ(summary(reply), (std::vector<std::string>{"gb 300 null null null 1", "us 200 50 null null 2"}));
    EXPECT_EQ(reply["name"], "Photo Pro");
    EXPECT_EQ(reply["countries"][0]["day"], Engine::day(0));
}

TEST_F(LiveRatings, StoredSendsNothingAndOptionValuesCountAsCountries) {
    Engine::dispatch({"ratings", "123", "us", "--stored", "gb"}, db.get());
    EXPECT_TRUE(store.requests().empty());
    // The unknown option is dropped but the word after it is kept, so "x" is looked up like a
    // country code.
    Engine::dispatch({"ratings", "123", "us", "--since", "x"}, db.get());
    EXPECT_EQ(countriesAsked(), (std::vector<std::string>{"us", "x"}));
}

TEST_F(LiveRatings, WithoutCountriesSnapshotsEveryKnownCode) {
    // The row belongs to another app, yet its code joins the known ones, so zz is asked for app
    // 123 too.
    temp.seed("INSERT INTO ratings VALUES ('{day:-1}','9','zz',4.4,150);");
    auto reply = Engine::ratings(*db, "123", {}, true);
    auto expected = Engine::ratingCountries(*db);
    EXPECT_EQ(countriesAsked(), expected);
    EXPECT_EQ(reply["countries"].size(), expected.size());
    // us brings 200 and each other code 300. Had one country failed, both the total and the row
    // count would fall short.
    EXPECT_EQ(reply["total"], 200 + 300 * static_cast<std::int64_t>(expected.size() - 1));
}

TEST(RatingsCommand, LiveAndStoredThroughTheExecutable) {
    TempDatabase temp;
    FakeAppStore store;
    store.handle(FakeAppStore::kLookup, [](const Fakes::Request& request) {
        return FakeAppStore::json(
            {{"results", {{{"trackId", 123}, {"trackName", "Photo Pro"}, {"averageUserRating", 4.0}, {"userRatingCount", 100}}}}});
    });
    temp.seed("INSERT INTO ratings VALUES ('{day:-10}','123','gb',5.0,80),('{day:-10}','123','de',4.0,10);");
    // The program is pointed at the temporary database and the fake store through its environment,
    // so both sides can be inspected from here.
    std::map<std::string, std::string> env = {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}};
    std::string day = Engine::day(0), old = Engine::day(-10);
    // The history argument holds the entries before today's and must end in a comma when it is not
    // empty, because today's entry is appended directly.
    auto row = [&](const char* cc, const std::string& history, const char* week, const char* month) {
        return std::string("{\"avg\":4.0,\"avg_30d\":null,\"cc\":\"") + cc + "\",\"count\":100,\"count_30d\":" + month +
               ",\"count_7d\":" + week + ",\"day\":\"" + day + "\",\"history\":[" + history + "{\"avg\":4.0,\"count\":100,\"day\":\"" +
               day + "\"}]}";
    };
    // Both counts are 100, so the order given decides and us stays first. The gb row from 10 days
    // ago gives 100 - 80 = 20 for the week and nothing for the month.
    EXPECT_EQ(TestKit::ostralyn({"--engine", "ratings", "123", "us", "GB"}, env).out,
              "{\"app_id\":\"123\",\"avg\":4.0,\"countries\":[" + row("us", "", "null", "null") + "," +
                  row("gb", "{\"avg\":5.0,\"count\":80,\"day\":\"" + old + "\"},", "20", "null") +
                  "],\"name\":\"Photo Pro\",\"ok\":true,\"total\":200,\"total_7d\":20}\n");
    EXPECT_EQ(store.requests(FakeAppStore::kLookup).size(), 2u);

    auto stored = Value::parse(TestKit::ostralyn({"--engine", "ratings", "123", "--stored"}, env).out);
    // The count is still 2, so the stored run sent no request of its own.
    EXPECT_EQ(store.requests().size(), 2u);
    // 100 for us, 100 for gb and the seeded 10 for de, whose newest row is the one from 10 days
    // ago.
    EXPECT_EQ(stored["total"], 210);
    EXPECT_EQ(stored["countries"].size(), 3u);
}

}  // namespace
