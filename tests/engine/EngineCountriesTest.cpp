/*
 * Checks the views of one app by country: the table of tracked countries with rank movement and
 * ratings, the ranks on a given day, the countries with ratings but no keywords, and the commands
 * that reach them. Each fixture test starts from its own temporary database, seeds it through temp
 * and then lets the engine read it, either through db or by a command given the file's path. Many
 * expectations are exact JSON text, so the order of keys and rows counts, and so does null as
 * against 0.
 */
#include <gtest/gtest.h>

#include "engine/EngineCountries.h"
#include "engine/EngineJson.h"
#include "engine/EngineValues.h"
#include "support/TestKit.h"

using Engine::Value;
using TestKit::failureOf;
using TestKit::TempDatabase;

namespace {

const std::string kIndex = "IndexError: list index out of range";

class Countries : public ::testing::Test {
protected:
    // The order of these members matters: db is opened from temp and, since members are destroyed
    // in reverse, closed before temp goes.
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
};

TEST_F(Countries, TableCountsTopTenEnteredLeftAndNewestRatings) {
    // The only ranked day of fr is ten days old and serves as both the newest and the earlier day,
    // so nothing moved and both counts are 0. The one of de is three days old, too recent to be
    // the earlier day, so its counts are null: there is nothing to compare with. With no ranks at
    // all, gb has a null top10 as well.
    temp.seed(
        "INSERT INTO tracked VALUES ('1','us','a','d','m'),('1','us','b','d','m'),('1','us','c','d','m'),"
        "('1','us','d','d','m'),('1','fr','x','d','m'),('1','fr','z','d','m'),('1','de','x','d','m'),"
        "('1','de','y','d','m'),('1','gb','q','d','m'),('2','us','a','d','m');"
        // us: b enters the top 10 (12 -> 10), c leaves it (5 -> 11), d leaves it (3 -> not found).
        "INSERT INTO ranks VALUES ('{day:-1}','1','us','a',1,9),('{day:-1}','1','us','b',10,9),"
        "('{day:-1}','1','us','c',11,9),('{day:-1}','1','us','d',NULL,9),"
        "('{day:-8}','1','us','a',3,9),('{day:-8}','1','us','b',12,9),('{day:-8}','1','us','c',5,9),"
        "('{day:-8}','1','us','d',3,9),"
        // Days after today and other apps do not count.
        "('{day:2}','1','us','c',1,9),('{day:0}','2','us','a',1,9),"
        // de: ranked only three days ago; fr: only ten days ago.
        "('{day:-3}','1','de','x',1,9),('{day:-3}','1','de','y',20,9),"
        "('{day:-10}','1','fr','x',2,9),('{day:-10}','1','fr','z',9,9);"
        "INSERT INTO ratings VALUES ('{day:-1}','1','us',4.5,100),('{day:-5}','1','us',4.4,90),"
        "('{day:-1}','1','de',0,50),('{day:-4}','1','de',4.0,40),"
        "('{day:-1}','1','gb',4.1,15),('{day:-2}','1','gb',3.9,12),('{day:0}','2','gb',1.0,1);");
    auto reply = Engine::countryTable(*db, "1");
    // Counts that can be missing are passed as text, so that null can be given and kept apart from
    // 0.
    auto row = [](const char* cc, const char* entered, int keywords, const char* left, const char* ratings,
                  const char* stars, const char* top10) {
        return std::string("{\"cc\":\"") + cc + "\",\"entered\":" + entered +
               ",\"installs\":null,\"keywords\":" + std::to_string(keywords) + ",\"left\":" + left +
               ",\"paying\":null,\"ratings\":" + ratings + ",\"rev\":null,\"spend\":null,\"stars\":" + stars +
               ",\"top10\":" + top10 + "}";
    };
    // The newest rating of de has 0 stars, which blanks its count of 50 too, and the older 4.0
    // with 40 does not take its place. Rows run from the most keywords to the fewest, with de
    // before fr at two each.
    EXPECT_EQ(Engine::json(reply),
              "{\"ok\":true,\"rank_day\":\"" + Engine::day(-1) + "\",\"rev_complete\":null,\"rows\":[" +
                  row("us", "1", 4, "2", "100", "4.5", "2") + "," + row("de", "null", 2, "null", "null", "null", "1") +
                  "," + row("fr", "0", 2, "0", "null", "null", "2") + "," +
                  row("gb", "null", 1, "null", "15", "4.1", "null") + "],\"window\":null}");
}

TEST_F(Countries, TableOfAnUntrackedAppIsEmpty) {
    EXPECT_EQ(Engine::json(Engine::countryTable(*db, "1")),
              R"({"ok":true,"rank_day":null,"rev_complete":null,"rows":[],"window":null})");
}

TEST_F(Countries, RankAtTakesTheNewestDayOnOrBefore) {
    temp.seed("INSERT INTO ranks VALUES ('2024-05-01','1','us','a',4,9),('2024-05-03','1','us','a',NULL,9),"
              "('2024-05-03','1','us','b',7,9),('2024-05-09','1','us','a',1,9);");
    // The newest day up to the 8th is the 3rd. There a has a NULL rank and is dropped, without
    // falling back on its 4 from the 1st, so only b with 7 is left.
    auto [rankDay, ranks] = Engine::rankAt(*db, "1", "us", "2024-05-08");
    EXPECT_EQ(rankDay, "2024-05-03");
    EXPECT_EQ(ranks, (std::map<std::string, std::int64_t>{{"b", 7}}));
    // Before the first ranked day the answer is no day and no ranks, not a failure.
    auto [none, empty] = Engine::rankAt(*db, "1", "us", "2024-04-30");
    EXPECT_FALSE(none);
    EXPECT_TRUE(empty.empty());
}

TEST_F(Countries, NewCountryListsSoldCountriesNotTrackedWithALocale) {
    temp.seed("INSERT INTO tracked VALUES ('1','us','a','d','m'),('1','de','a','d','m'),('1','de','b','d','m');"
              // gb's newest count wins over an older, larger one; de is tracked; zz has no listing locale.
              "INSERT INTO ratings VALUES ('{day:-1}','1','gb',4.0,500),('{day:-9}','1','gb',4.0,900),"
              "('{day:-1}','1','fr',4.0,200),('{day:-3}','1','ca',4.0,200),('{day:-1}','1','jp',4.0,0),"
              "('{day:-1}','1','br',4.0,NULL),('{day:-1}','1','de',4.0,1000),('{day:-1}','1','zz',4.0,10000),"
              "('{day:-1}','1','us',4.0,10),('{day:-1}','2','at',4.0,70),(NULL,'1','nl',4.0,70);");
    // At 200 each, ca and fr follow the order of their codes; a count of 0 and a NULL both become
    // null and go last. The row for nl has no day and the one for at belongs to app 2, so neither
    // is listed. The tracked number counts countries, not keywords: three rows, two countries.
    EXPECT_EQ(Engine::json(Engine::newCountry(*db, "1")),
              R"({"ads":[],"ok":true,"sold":[{"cc":"gb","ratings":500},{"cc":"ca","ratings":200},)"
              R"({"cc":"fr","ratings":200},{"cc":"br","ratings":null},{"cc":"jp","ratings":null}],)"
              R"("tracked":2,"window":null})");
    EXPECT_EQ(Engine::json(Engine::newCountry(*db, "7")), R"({"ads":[],"ok":true,"sold":[],"tracked":0,"window":null})");
}

TEST_F(Countries, RouterChecksNamesAndArgumentCounts) {
    temp.seed("INSERT INTO added_apps VALUES ('1','A',NULL,'us','d');");
    struct Case {
        Engine::Command command;
        std::string expected;
    };
    // The command name plus one word is enough for countries and new-country, plus two for seeds
    // and track-country; one fewer gives the index error. Names are matched by case, so Countries
    // is unknown.
    const Case cases[] = {
        {{}, kIndex},
        {{"countries"}, kIndex},
        {{"new-country"}, kIndex},
        {{"seeds", "1"}, kIndex},
        {{"track-country", "1"}, kIndex},
        // Three arguments are enough: no sources, so nothing to copy.
        {{"track-country", "1", "de"},
         "No keywords to copy from the chosen sources. Pick another source or add keywords first."},
        {{"Countries", "1"}, "ValueError: unknown command Countries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(failureOf([&] { Engine::countries(c.command, db.get()); }), c.expected);
    }
    // The dispatcher hands the four words over unchanged, country lower-cased by the router.
    EXPECT_EQ(Engine::dispatch({"seeds", "1", "AT"}, db.get())["cc"], "at");
    EXPECT_EQ(Engine::dispatch({"countries", "1"}, db.get())["rows"], Value::array());
    EXPECT_EQ(failureOf([&] { Engine::dispatch({"new-country"}, db.get()); }), kIndex);
}

TEST_F(Countries, RouterOpensTheDefaultDatabaseFirst) {
    TestKit::TempDir dir;
    auto path = dir / "k.sqlite";
    setenv("VT_DB", path.c_str(), 1);
    // Without a database argument, dispatch opens the one VT_DB names. The missing word still
    // fails, yet the file exists afterwards, which shows that opening comes before the argument
    // check.
    EXPECT_EQ(failureOf([] { Engine::dispatch({"countries"}); }), kIndex);
    // The variable belongs to the whole process, so it is removed before a later test can pick it
    // up.
    unsetenv("VT_DB");
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(Countries, CommandModeAnswersTheCountryCommands) {
    temp.seed("INSERT INTO added_apps VALUES ('1','A',NULL,'us','d');"
              "INSERT INTO tracked VALUES ('1','de','tor','d','m'),('1','de','ball','d','m'),('1','us','goal','d','m');"
              "INSERT INTO ratings VALUES ('{day:-1}','1','at',4.5,30);");
    std::map<std::string, std::string> env = {{"VT_DB", temp.path().string()}};
    // The order of these commands matters, as they share one file and this one writes to it. The
    // two keywords are tor and ball, copied from de; ads adds none here.
    EXPECT_EQ(TestKit::ostralyn({"--engine", "track-country", "1", "AT", "DE", "ads"}, env).out,
              "{\"cc\":\"at\",\"keywords\":2,\"ok\":true}\n");
    // Although at has ratings, it is tracked by now and so no longer listed as sold; the 3 stands
    // for at, de and us.
    EXPECT_EQ(TestKit::ostralyn({"--engine", "new-country", "1"}, env).out,
              "{\"ads\":[],\"ok\":true,\"sold\":[],\"tracked\":3,\"window\":null}\n");
    // Only the language part decides same: de-DE matches de-CH although the region differs, and
    // en-US does not. The matching countries come first.
    EXPECT_EQ(TestKit::ostralyn({"--engine", "seeds", "1", "ch"}, env).out,
              R"({"cc":"ch","lang":"de-CH","ok":true,"seeds":[)"
              R"({"cc":"de","kind":"country","lang":"de-DE","same":true,"terms":["ball","tor"]},)"
              R"({"cc":"at","kind":"country","lang":"de-DE","same":true,"terms":["ball","tor"]},)"
              R"({"cc":"us","kind":"country","lang":"en-US","same":false,"terms":["goal"]}]})"
              "\n");
    auto table = Value::parse(TestKit::ostralyn({"--engine", "countries", "1"}, env).out);
    EXPECT_EQ(table["rows"].size(), 3u);
    EXPECT_EQ(table["rows"][0]["cc"], "at");
    EXPECT_EQ(table["rows"][0]["stars"], 4.5);
    // A failure is printed as JSON with ok set to false, on the same output as a success.
    EXPECT_EQ(TestKit::ostralyn({"--engine", "seeds", "1"}, env).out,
              "{\"error\":\"IndexError: list index out of range\",\"ok\":false}\n");
}

}  // namespace
