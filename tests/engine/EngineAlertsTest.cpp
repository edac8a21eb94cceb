/*
 * Seeds ranks, ratings and listing history at days relative to today, then checks which changes
 * Engine::alerts reports and in what words. The boundary tests put each case into a database of
 * its own through alertTexts, while the others seed the fixture's database and read it through
 * alertsOf. The days argument limits how old a change may be, and the comparison may still reach
 * back to older rows. The last test checks the same reply as printed by the command.
 */
#include <gtest/gtest.h>

#include "engine/EngineAlerts.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"
#include "base/Text.h"
#include "support/TestKit.h"

using Engine::Value;
using TestKit::TempDatabase;

namespace {

class Alerts : public ::testing::Test {
protected:
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();

    // Returns just the alerts of app 1 in the US; a wider window lets older changes through.
    Value alertsOf(std::int64_t days = 1) { return Engine::alerts(*db, "1", "us", days)["alerts"]; }
};

// "kind: text" of each alert of app 1 in us (default window) on a fresh database seeded with `sql`.
std::vector<std::string> alertTexts(const std::string& sql) {
    // A new database for each call keeps the rows of one case from raising alerts in the next.
    TempDatabase fresh;
    fresh.seed(sql);
    Value reply = Engine::alerts(*fresh.open(), "1", "us", 1);
    std::vector<std::string> texts;
    for (const auto& alert : reply["alerts"])
        texts.push_back(alert["kind"].get<std::string>() + ": " + alert["text"].get<std::string>());
    return texts;
}

// Today's rank is compared with the best, meaning lowest, rank of the week before. A fall of 6
// places counts and one of 4 does not, unless it leaves the top ten. Dropping out of the ranking
// counts from a best of 246 but not from 248, and a week without any rank gives nothing to fall
// from.
TEST_F(Alerts, RankDropBoundaries) {
    struct Case {
        const char* name;
        const char* week;   // ranks during the week before, NULL for a miss
        const char* today;  // rank today
        const char* text;   // expected alert text, or nullptr for none
    } cases[] = {
        {"3 to 9 falls 6 places", "3", "9", "“k” fell from #3 to #9"},
        {"3 to 7 falls 4 places", "3", "7", nullptr},
        {"leaving the top ten", "10", "11", "“k” fell from #10 to #11"},
        {"outside the top ten, 4 places", "11", "15", nullptr},
        {"unranked with best 40", "40", "NULL", "“k” fell from #40 to out of the top 250"},
        {"unranked with best 248", "248", "NULL", nullptr},
        {"unranked with best 246", "246", "NULL", "“k” fell from #246 to out of the top 250"},
        {"no ranked day in the week", "NULL", "200", nullptr},
        {"best of the week counts", "30", "36", "“k” fell from #12 to #36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rank 1 nine days ago lies outside the week before; 12 five days ago inside it.
        std::string seed = std::string("INSERT INTO tracked VALUES ('1','us','k','d','manual');"
                                       "INSERT INTO ranks VALUES ('{day:-9}','1','us','k',1,50),('{day:-3}','1','us','k',") +
                           c.week + ",50),('{day:0}','1','us','k'," + c.today + ",50);";
        // Adds a better rank than the 30 of three days ago, so the fall must be told from 12. The
        // rank 1 of nine days ago must stay out, or every case would read "from #1".
        if (std::string(c.name) == "best of the week counts") seed += "INSERT INTO ranks VALUES ('{day:-5}','1','us','k',12,50);";
        // A null text means that the alert list must be empty; otherwise exactly one alert is
        // expected.
        auto expected = c.text ? std::vector<std::string>{std::string("rank_drop: ") + c.text} : std::vector<std::string>{};
        EXPECT_EQ(alertTexts(seed), expected);
    }
}

TEST_F(Alerts, RankDropsNeedATrackedKeywordAndARecentRankDay) {
    // Both terms fall from 2 to 30, so only the tracked row separates them.
    temp.seed("INSERT INTO tracked VALUES ('1','us','kept','d','manual');"
              "INSERT INTO ranks VALUES ('{day:-6}','1','us','kept',2,50),('{day:-2}','1','us','kept',30,50),"
              "('{day:-6}','1','us','gone',2,50),('{day:-2}','1','us','gone',30,50);");
    // The latest rank day is two days ago: outside the default one-day window.
    EXPECT_EQ(alertsOf(1), Value::array());
    Value alerts = alertsOf(2);
    ASSERT_EQ(alerts.size(), 1u);  // "gone" is no longer tracked
    EXPECT_EQ(alerts[0]["text"], "“kept” fell from #2 to #30");
    // The alert carries the day of the rank, not the day of the call.
    EXPECT_EQ(alerts[0]["day"], Engine::day(-2));
}

// The newest average is compared with the latest one at least seven days older. With rows 20, 8
// and 1 days old, the last is held against the one of 8 days ago, giving 4.20 to 4.00. Without a
// row that old, or with a null average, there is no alert.
TEST_F(Alerts, RatingDropOverAWeek) {
    struct Case {
        const char* name;
        const char* rows;
        const char* text;
    } cases[] = {
        {"0.10 is a drop", "('{day:-7}','1','us',4.6,10),('{day:0}','1','us',4.5,12)", "Rating fell from 4.60 to 4.50 in a week"},
        {"0.09 is not", "('{day:-7}','1','us',4.6,10),('{day:0}','1','us',4.51,12)", nullptr},
        {"only five days of rows", "('{day:-4}','1','us',4.9,10),('{day:0}','1','us',3.0,12)", nullptr},
        {"the newest row on or before a week ago", "('{day:-20}','1','us',2.0,1),('{day:-8}','1','us',4.2,1),('{day:-1}','1','us',4.0,1)",
         "Rating fell from 4.20 to 4.00 in a week"},
        {"newest row outside the window", "('{day:-9}','1','us',4.6,10),('{day:-2}','1','us',3.0,12)", nullptr},
        {"no average", "('{day:-7}','1','us',NULL,10),('{day:0}','1','us',3.0,12)", nullptr},
        {"another app's rows", "('{day:-7}','2','us',4.6,10),('{day:0}','2','us',3.0,12)", nullptr},
    };
    // In binary floating point 4.6 - 4.5 comes out just below 0.1, so the first case also needs a
    // comparison that allows for rounding.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto expected = c.text ? std::vector<std::string>{std::string("rating_drop: ") + c.text} : std::vector<std::string>{};
        EXPECT_EQ(alertTexts(std::string("INSERT INTO ratings VALUES ") + c.rows + ";"), expected);
    }
}

TEST_F(Alerts, ListingChangesReadAsSentences) {
    // 45 graphemes, several of them more than one code point.
    std::string longOld = std::string(38, 'a') + "e\xCC\x81" "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "zzzzz";
    // The seed creates listing_history itself, as the temporary database starts without it. App 9
    // is given no name, app 8 has one, and the release notes changed three days ago, outside the
    // window used below.
    temp.seed("INSERT INTO rivals VALUES ('1','9'),('1','8');"
              "INSERT INTO rating_apps VALUES ('8','Rival Eight','d');"
              "CREATE TABLE listing_history (day TEXT, app_id TEXT, cc TEXT, field TEXT, value TEXT,\n"
              "  PRIMARY KEY (day, app_id, cc, field));"
              "INSERT INTO listing_history VALUES "
              "('{day:-30}','9','us','subtitle','" + longOld + "'),('{day:0}','9','us','subtitle','New'),"
              "('{day:-30}','1','us','description','old text'),('{day:0}','1','us','description','new text'),"
              "('{day:-30}','8','us','price','Free'),('{day:-1}','8','us','price','$1.99'),"
              "('{day:-30}','1','us','release_notes','a'),('{day:-3}','1','us','release_notes','b');"
              "INSERT INTO tracked VALUES ('1','us','k','d','manual');"
              "INSERT INTO ranks VALUES ('{day:-3}','1','us','k',3,50),('{day:0}','1','us','k',9,50);");
    Value alerts = alertsOf(2);
    std::vector<std::string> seen;
    for (const auto& alert : alerts)
        seen.push_back(alert["day"].get<std::string>() + " " + alert["kind"].get<std::string>() + " " +
                       alert["app_id"].get<std::string>() + " " + alert["text"].get<std::string>());
    // The old value is cut after 40 graphemes: 38 letters, the accented e and the flag. Counting
    // code points would stop after the accent and lose the flag.
    std::string cut = std::string(38, 'a') + "e\xCC\x81" "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    // Newest day first, and within a day the rival's listing, the app's own, then the rank. A
    // rival without a name is called by its id, and a changed description is reported without its
    // texts.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        Engine::day(0) + " rival_listing 9 9 changed its subtitle: " + cut + " → New",
                        Engine::day(0) + " own_listing 1 Your app changed its description",
                        Engine::day(0) + " rank_drop 1 “k” fell from #3 to #9",
                        Engine::day(-1) + " rival_listing 8 Rival Eight changed its price: Free → $1.99",
                    }));
}

// The country is given in capitals and the rows are stored under lowercase, so the alert appears
// only if the command converts it. Without --days the window is 1.
TEST(AlertsCommand, EndToEnd) {
    TempDatabase temp;
    temp.seed("INSERT INTO tracked VALUES ('1','gb','k','d','manual');"
              "INSERT INTO ranks VALUES ('{day:-3}','1','gb','k',3,50),('{day:0}','1','gb','k',9,50);");
    auto run = TestKit::ostralyn({"--engine", "alerts", "1", "--cc", "GB"}, {{"VT_DB", temp.path().string()}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, R"({"alerts":[{"app_id":"1","day":")" + Engine::day(0) +
                           R"(","kind":"rank_drop","term":"k","text":"“k” fell from #3 to #9"}],"app_id":"1","cc":"gb","days":1,"ok":true})"
                           "\n");
    // A number with trailing characters is refused whole rather than read as 9.
    run = TestKit::ostralyn({"--engine", "alerts", "1", "--days", "9x"}, {{"VT_DB", temp.path().string()}});
    EXPECT_EQ(run.out, R"({"error":"ValueError: invalid literal for int() with base 10: '9x'","ok":false})"
                       "\n");
}

}  // namespace
