/*
 * Checks the tracking side of the engine: adding keywords, removing an app with everything stored
 * for it, and reading how recent its ranks are. Each test fills a fresh temporary database with
 * plain SQL, calls one or more engine functions on the open connection, and compares the JSON
 * reply, the failure text or the remaining rows. The seed rows often include a second app or
 * country, to show that a call touches or reads no more than it was asked to.
 */
#include <gtest/gtest.h>

#include "engine/EngineFreshness.h"
#include "engine/EngineJson.h"
#include "engine/EngineTracking.h"
#include "engine/EngineValues.h"
#include "support/TestKit.h"

using Engine::Value;
using TestKit::failureOf;
using TestKit::TempDatabase;

namespace {

// temp must be declared before db: it is needed to open the connection and has to outlive it.
class Tracking : public ::testing::Test {
protected:
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
};

TEST_F(Tracking, TrackNormalisesAndCountsNewTermsOnce) {
    temp.seed("INSERT INTO added_apps VALUES ('1','A',NULL,'us','{day:-3}');"
              "INSERT INTO tracked VALUES ('1','us','cat','2024-01-01','add-app');");
    // Six entries hold three spellings of photo editor, a blank, the known cat and the new dog.
    // That makes two additions and three tracked terms; the blank and the repeats are not counted
    // as dropped.
    auto reply = Engine::track(*db, "1", "us", {"  Photo\tEditor ", "photo editor", "PHOTO  EDITOR", "   ", "Cat", "dog"},
                               "manual");
    EXPECT_EQ(Engine::json(reply), R"({"added":2,"dropped":0,"ok":true,"tracked":3})");
    // Sorting by rowid shows the order of insertion, which follows the order given. cat keeps its
    // earlier date and source.
    EXPECT_EQ(temp.rows("SELECT term, added, source FROM tracked ORDER BY rowid"),
              (std::vector<std::string>{"cat|2024-01-01|add-app", "photo editor|" + Engine::day(0) + "|manual",
                                        "dog|" + Engine::day(0) + "|manual"}));
    // The same keyword in another country is a new row; no keywords still reports the count.
    EXPECT_EQ(Engine::json(Engine::track(*db, "1", "gb", {"cat"}, "new-country")),
              R"({"added":1,"dropped":0,"ok":true,"tracked":1})");
    EXPECT_EQ(Engine::json(Engine::track(*db, "1", "us", {}, "manual")), R"({"added":0,"dropped":0,"ok":true,"tracked":3})");
}

TEST_F(Tracking, TrackRefusesAnAppNeverAdded) {
    // The empty list is tried too: the app must be known even when there is nothing to add.
    for (auto keywords : {std::vector<std::string>{"cat"}, std::vector<std::string>{}}) {
        EXPECT_EQ(failureOf([&] { Engine::track(*db, "9", "us", keywords, "manual"); }),
                  "Add this app first. Ostralyn tracks keywords only for apps you've added.");
    }
    EXPECT_EQ(temp.rows("SELECT count(*) FROM tracked"), (std::vector<std::string>{"0"}));
}

TEST_F(Tracking, RemoveAppDeletesItsRowsAndUnreferencedRatings) {
    // A (id 1) lists rivals R (9, referenced by nobody else) and B (2, an added app);
    // C (3) lists A as its rival, so A's ratings stay.
    temp.seed("INSERT INTO added_apps VALUES ('1','A',NULL,'us','d'),('2','B',NULL,'us','d'),('3','C',NULL,'us','d');"
              "INSERT INTO tracked VALUES ('1','us','cat','d','m'),('1','gb','cat','d','m'),('1','us','dog','d','m'),"
              "('2','us','cat','d','m');"
              "INSERT INTO ranks VALUES ('d','1','us','cat',1,10),('d','2','us','cat',2,10);"
              "INSERT INTO meta VALUES ('1','us','cat',NULL,'n');"
              "INSERT INTO tags VALUES ('1','us','cat','t');"
              "INSERT INTO ads_terms VALUES ('d','1','us','cat',1,1,1);"
              "INSERT INTO rivals VALUES ('1','9'),('1','2'),('3','1');"
              "INSERT INTO ratings VALUES ('d','1','us',4.5,10),('d','9','us',4.0,5),('d','2','us',3.0,2);"
              "INSERT INTO rating_apps VALUES ('1','A','d'),('9','R','d'),('2','B','d');"
              "INSERT INTO serp VALUES ('d','us','cat','[]',10.0);"
              "INSERT INTO console_pop VALUES ('d','us','cat',30,'console');");
    // App 1 has three tracked rows, but keywords counts distinct terms over all countries: cat in
    // us and gb is one, dog the other.
    EXPECT_EQ(Engine::json(Engine::removeApp(*db, "1")), R"({"app_id":"1","keywords":2,"ok":true})");
    // All these tables are keyed by app_id, and none may keep a row of the removed app, whatever
    // the country.
    for (const char* table : {"tracked", "ranks", "meta", "tags", "ads_terms", "added_apps"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(temp.rows(std::string("SELECT count(*) FROM ") + table + " WHERE app_id='1'"),
                  (std::vector<std::string>{"0"}));
    }
    // The removed app's own rival links go, but a link from another app to it stays, and that link
    // is what protects its ratings.
    EXPECT_EQ(temp.rows("SELECT app_id, rival_id FROM rivals"), (std::vector<std::string>{"3|1"}));
    EXPECT_EQ(temp.rows("SELECT app_id FROM rating_apps ORDER BY app_id"), (std::vector<std::string>{"1", "2"}));
    // R had no other reference, so its ratings go. B stays because it is an added app itself,
    // although it was also a rival of A.
    EXPECT_EQ(temp.rows("SELECT app_id FROM ratings ORDER BY app_id"), (std::vector<std::string>{"1", "2"}));
    // Result pages and popularity carry no app id and serve every app that tracks the term, so
    // removal leaves them alone.
    EXPECT_EQ(temp.rows("SELECT count(*) FROM serp"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(temp.rows("SELECT count(*) FROM console_pop"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(temp.rows("SELECT count(*) FROM tracked WHERE app_id='2'"), (std::vector<std::string>{"1"}));
    // No listing history table was there, and removal does not create one.
    EXPECT_EQ(temp.rows("SELECT count(*) FROM sqlite_master WHERE name='listing_history'"), (std::vector<std::string>{"0"}));

    // C goes too: nothing references A any more, so its ratings go with C's.
    Engine::removeApp(*db, "3");
    EXPECT_EQ(temp.rows("SELECT app_id FROM ratings ORDER BY app_id"), (std::vector<std::string>{"2"}));
}

TEST_F(Tracking, RemoveAppClearsListingHistoryWhenPresent) {
    // This table is created here by hand because the database does not start with it; removal has
    // to cope with both states.
    temp.seed("INSERT INTO added_apps VALUES ('1','A',NULL,'us','d');"
              "CREATE TABLE listing_history (app_id TEXT, day TEXT);"
              "INSERT INTO listing_history VALUES ('1','d'),('7','d');");
    Engine::removeApp(*db, "1");
    EXPECT_EQ(temp.rows("SELECT app_id FROM listing_history"), (std::vector<std::string>{"7"}));
}

TEST_F(Tracking, RemoveAppRefusals) {
    // An empty id is told apart from an id that is not in added_apps.
    EXPECT_EQ(failureOf([&] { Engine::removeApp(*db, ""); }), "Which app? Pass its App Store id.");
    EXPECT_EQ(failureOf([&] { Engine::removeApp(*db, "5"); }), "That app isn't in Ostralyn.");
}

TEST_F(Tracking, FreshnessAndTrackedSet) {
    // App 1 has two days, and the newer one decides. App 3's newest day lies in the future, app
    // 4's is not a date, and app 5 has no rows.
    temp.seed("INSERT INTO tracked VALUES ('1','us','cat','d','m'),('1','us','dog','d','m');"
              "INSERT INTO ranks VALUES ('{day:-1}','1','us','cat',1,1),('{day:-4}','1','us','cat',1,1),"
              "('{day:0}','2','us','cat',1,1),('{day:2}','3','us','cat',1,1),('junk','4','us','cat',1,1);");
    struct Case {
        std::string app;
        std::string expected;
    };
    // A rank of yesterday is already stale, one of today or later is not. A null age does not
    // settle it: an unreadable day counts as not stale, while no day at all counts as stale.
    const Case cases[] = {
        {"1", R"({"age_days":1,"is_stale":true,"newest_rank_day":")" + Engine::day(-1) + "\"}"},
        {"2", R"({"age_days":0,"is_stale":false,"newest_rank_day":")" + Engine::day(0) + "\"}"},
        {"3", R"({"age_days":-2,"is_stale":false,"newest_rank_day":")" + Engine::day(2) + "\"}"},
        {"4", R"({"age_days":null,"is_stale":false,"newest_rank_day":"junk"})"},
        {"5", R"({"age_days":null,"is_stale":true,"newest_rank_day":null})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        EXPECT_EQ(Engine::json(Engine::freshness(*db, c.app, "us")), c.expected);
    }
    EXPECT_EQ(Engine::tracked(*db, "1", "us"), (std::set<std::string>{"cat", "dog"}));
    EXPECT_TRUE(Engine::tracked(*db, "1", "gb").empty());
    // Passing no app gives an empty set, not a failure.
    EXPECT_TRUE(Engine::tracked(*db, std::nullopt, "us").empty());
}

// The term-by-term form must give what a scan of all the app's rows gives.
TEST_F(Tracking, TheNewestRankDayIsTheNewestOfAllTheAppsRows) {
    // Going term by term can lose rows with unusual terms, so such rows hold the newest day here:
    // an empty term for app 1, a NULL term for app 3 and the text '7' beside the number 7 for app
    // 5. Accented and plain spellings of one word are included too.
    temp.seed("INSERT INTO ranks VALUES ('2024-03-01','1','us','cat',1,1),('2024-03-09','1','us','cat',2,1),"
              "('2024-03-05','1','us','dog',1,1),('2024-04-01','1','gb','dog',1,1),('2024-05-01','2','us','dog',1,1),"
              "('2024-03-20','1','us','',1,1),('2024-03-10','1','us','Éclair',1,1),('2024-03-02','1','us','eclair',1,1),"
              "('2024-06-01','3','us',NULL,1,1),('2024-02-01','3','us','cat',1,1),(NULL,'3','us','dog',1,1),"
              "(NULL,'4','us','cat',1,1),('2024-01-01','5','us',7,1,1),('2024-01-03','5','us','7',1,1);");
    struct Case {
        const char* app;
        const char* cc;
        const char* expected;  // null when the app has no day
    };
    const Case cases[] = {
        {"1", "us", "2024-03-20"},  // the empty term is newest
        {"1", "gb", "2024-04-01"},
        {"2", "us", "2024-05-01"},
        {"3", "us", "2024-06-01"},  // a row without a term
        {"4", "us", nullptr},       // only a row without a day
        {"5", "us", "2024-01-03"},
        {"9", "us", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.app) + "/" + c.cc);
        Value newest = Engine::newestRankDay(*db, c.app, c.cc);
        // The full scan is the reference. MAX skips NULL days and gives NULL when no day is left,
        // as for app 4.
        EXPECT_EQ(newest, db->scalar("SELECT MAX(day) FROM ranks WHERE app_id=? AND cc=?", {c.app, c.cc}));
        // The literal value is checked as well, so the scan and the function cannot agree on a
        // wrong day. A null pointer must become JSON null here, since a string cannot be built
        // from it.
        EXPECT_EQ(newest, c.expected ? Value(c.expected) : Value(nullptr));
    }
}

}  // namespace
