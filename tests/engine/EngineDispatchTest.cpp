/*
 * Checks how a command's words are turned into a call, and what the small database commands reply
 * and store. Each test seeds a temporary database, passes a list of words to Engine::dispatch and
 * compares the JSON reply, the failure text or the rows left behind. The first word picks the
 * command, the following ones are positional, and options such as --days can follow. Countries are
 * folded to lower case and terms are normalised before they reach a table, so the seeds use the
 * normalised form.
 */
#include <gtest/gtest.h>

#include "engine/EngineJson.h"
#include "support/TestKit.h"

using Engine::Value;
using TestKit::TempDatabase;

namespace {

// Takes a plain pointer because a null database is a valid input here: dispatch then opens the
// default one.
std::string failureOf(const Engine::Command& command, EngineDatabase* db) {
    return TestKit::failureOf([&] { Engine::dispatch(command, db); });
}

class Dispatch : public ::testing::Test {
protected:
    // Must stay above db, which is opened from it. Reverse destruction then closes the connection
    // before the temporary database goes away.
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
    Value call(const Engine::Command& command) { return Engine::dispatch(command, db.get()); }
};

// The wording is compared in full, exception name included, so changing a message in the engine
// means changing it here.
TEST_F(Dispatch, RefusalsCarryTheirMessages) {
    struct Case {
        Engine::Command command;
        std::string expected;
    };
    const std::string index = "IndexError: list index out of range";
    // Command names are case-sensitive, so "LIST" is unknown. The integer text must be an optional
    // sign and digits, without spaces. 9223372036854775808 is one more than a signed 64-bit
    // integer can hold and counts as no integer, while -9223372036854775808 fits and is refused
    // later, by the calendar check.
    const Case cases[] = {
        {{}, index},
        {{"LIST", "1", "us"}, "ValueError: unknown command LIST"},
        {{"frobnicate"}, "ValueError: unknown command frobnicate"},
        {{"track", "123"}, index},
        {{"need-pop", "123", "us", "--days"}, index},
        {{"need-pop", "123", "us", "--days", "9x"}, "ValueError: invalid literal for int() with base 10: '9x'"},
        {{"need-pop", "123", "us", "--days", ""}, "ValueError: invalid literal for int() with base 10: ''"},
        {{"need-pop", "123", "us", "--days", "-"}, "ValueError: invalid literal for int() with base 10: '-'"},
        {{"need-pop", "123", "us", "--days", " 5"}, "ValueError: invalid literal for int() with base 10: ' 5'"},
        {{"need-pop", "123", "us", "--days", "1.5"}, "ValueError: invalid literal for int() with base 10: '1.5'"},
        {{"need-pop", "123", "us", "--days", "9223372036854775808"},
         "ValueError: invalid literal for int() with base 10: '9223372036854775808'"},
        {{"need-pop", "123", "us", "--days", "-9223372036854775808"},
         "ValueError: --days -9223372036854775808 reaches outside the calendar"},
        {{"note", "1", "us"}, index},
        {{"tag", "1", "us"}, index},
        {{"put-pop", "us"}, index},
        {{"pop", "us"}, index},
        {{"top"}, index},
        {{"top", "us", "--limit", "ten"}, "ValueError: invalid literal for int() with base 10: 'ten'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(failureOf(c.command, db.get()), c.expected);
    }
}

TEST_F(Dispatch, DaysOfEveryWindowStayInsideTheCalendar) {
    auto command = [](const std::string& word, const std::string& days) {
        Engine::Command list{word, "111"};
        // need-pop takes the country as a positional word; the other three need only the app id.
        if (word == "need-pop") list.push_back("us");
        list.insert(list.end(), {"--days", days});
        return list;
    };
    // An empty database: no rating or listing row to stop at before the bound.
    for (const std::string word : {"need-pop", "watch", "history", "alerts"}) {
        // A positive count reaches back and a negative one ahead. 800000 days are about 2190
        // years, more than have passed since year 1, and 3000000 days ahead go beyond year 9999.
        // The two 64-bit extremes would overflow if the date were computed before the check.
        for (const std::string days : {"-9223372036854775808", "9223372036854775807", "-3000000", "3000000", "800000"}) {
            SCOPED_TRACE(word + " " + days);
            EXPECT_EQ(failureOf(command(word, days), db.get()), "ValueError: --days " + days + " reaches outside the calendar");
        }
        // The widest windows inside the calendar still answer.
        for (const std::string days : {"700000", "-2900000"}) {
            // 700000 days are about 1917 years back and 2900000 about 7940 ahead, so both dates
            // still have a year between 1 and 9999.
            SCOPED_TRACE(word + " " + days);
            EXPECT_EQ(call(command(word, days))["ok"], true);
        }
    }
}

TEST_F(Dispatch, OpensDefaultDatabaseBeforeReadingArguments) {
    TestKit::TempDir dir;
    // Neither "sub" nor the file exists yet, so opening the database has to create both.
    auto path = dir / "sub" / "k.sqlite";
    // The variable belongs to the whole process, so it is removed again right after the call to
    // keep later tests from using this path.
    setenv("VT_DB", path.c_str(), 1);
    // The command lacks its country and fails, but the file checked below proves that the database
    // was opened before that.
    EXPECT_EQ(failureOf({"track", "123"}, nullptr), "IndexError: list index out of range");
    unsetenv("VT_DB");
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(Dispatch, IntegerOptionsAcceptSignsAndFirstOccurrenceWins) {
    // The only popularity value is five days old, so the answer flips between a window of five
    // days and one of four.
    temp.seed("INSERT INTO added_apps VALUES ('1','A',NULL,'us','{day:0}');"
              "INSERT INTO tracked VALUES ('1','us','cat','{day:0}','manual');"
              "INSERT INTO console_pop VALUES ('{day:-5}','us','cat',40,'console');");
    struct Case {
        Engine::Command command;
        Value terms;
    };
    // need-pop lists terms without a recent value, so an empty array means the value was found.
    // "+5" reaches day -5 and "4" stops short of it. "-3" starts the window three days ahead,
    // where nothing is stored. With two --days the 6 is used; the 1 would have listed "cat".
    const Case cases[] = {
        {{"need-pop", "1", "us", "--days", "+5"}, Value::array()},
        {{"need-pop", "1", "us", "--days", "4"}, Value::array({"cat"})},
        {{"need-pop", "1", "us", "--days", "-3"}, Value::array({"cat"})},
        {{"need-pop", "1", "us", "--days", "6", "--days", "1"}, Value::array()},
        {{"need-pop", "1", "US"}, Value::array()},  // default 7 days
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Engine::json(c.command));
        EXPECT_EQ(call(c.command)["terms"], c.terms);
    }
}

TEST_F(Dispatch, AddedAppsAndPairsListInStatementOrder) {
    EXPECT_EQ(Engine::json(call({"added-apps"})), R"({"apps":[],"ok":true})");
    EXPECT_EQ(Engine::json(call({"pairs"})), R"({"ok":true,"pairs":[]})");
    // Beta is inserted first but listed second, so the reply cannot be in the order of insertion.
    // Its missing icon is returned as null.
    temp.seed("INSERT INTO added_apps VALUES ('2','Beta',NULL,'de','{day:-1}');"
              "INSERT INTO added_apps VALUES ('1','Alpha','https://x/icon.png','us','{day:-3}');"
              "INSERT INTO tracked VALUES ('1','us','a','d','m'),('1','us','b','d','m'),('2','de','a','d','m'),"
              "('1','gb','a','d','m'),('1','gb','b','d','m'),('1','gb','c','d','m');");
    EXPECT_EQ(Engine::json(call({"added-apps"})),
              R"({"apps":[{"cc":"us","icon":"https://x/icon.png","id":"1","name":"Alpha"},)"
              R"({"cc":"de","icon":null,"id":"2","name":"Beta"}],"ok":true})");
    // The terms number counts the tracked rows of one app in one country: app 1 has a, b and c in
    // gb, which makes 3.
    EXPECT_EQ(Engine::json(call({"pairs"})),
              R"({"ok":true,"pairs":[{"app_id":"1","cc":"gb","terms":3},{"app_id":"1","cc":"us","terms":2},)"
              R"({"app_id":"2","cc":"de","terms":1}]})");
}

TEST_F(Dispatch, UntrackDeletesNormalisedTermsOnly) {
    temp.seed("INSERT INTO tracked VALUES ('1','us','photo editor','d','m'),('1','us','cat','d','m'),"
              "('1','gb','cat','d','m');"
              "INSERT INTO ranks VALUES ('d','1','us','cat',3,100);");
    // The terms are matched after trimming, joining of inner spaces and case folding. "dog" is not
    // tracked, and removing it is no error.
    EXPECT_EQ(Engine::json(call({"untrack", "1", "US", "  Photo   EDITOR", "CAT", "dog"})), R"({"ok":true})");
    // The same term in another country must survive, so the deletion has to be limited by country
    // too.
    EXPECT_EQ(temp.rows("SELECT cc, term FROM tracked"), (std::vector<std::string>{"gb|cat"}));
    // Ranks outlive the tracking, so a term that is tracked again still has its history.
    EXPECT_EQ(temp.rows("SELECT term FROM ranks"), (std::vector<std::string>{"cat"}));
    // Without terms there is nothing to delete: the reply is ok and the gb row is not meant to be
    // cleared.
    EXPECT_EQ(Engine::json(call({"untrack", "1", "gb"})), R"({"ok":true})");
}

TEST_F(Dispatch, NoteJoinsTrimsAndClears) {
    // The note's words are joined with one space and only then trimmed at both ends: " good " and
    // "for\nnow \n" become "good  for\nnow". Inner spaces and the line feed stay, while the term
    // is fully normalised.
    EXPECT_EQ(Engine::json(call({"note", "1", "US", " Photo  Editor", " good ", "for\nnow \n"})),
              R"({"note":"good  for\nnow","ok":true,"term":"photo editor"})");
    EXPECT_EQ(temp.rows("SELECT app_id, cc, term, astro_difficulty, note FROM meta"),
              (std::vector<std::string>{"1|us|photo editor|null|good  for\nnow"}));
    // No words after the term means the note is cleared. The row stays in meta with a NULL note,
    // since it also holds other values.
    EXPECT_EQ(Engine::json(call({"note", "1", "us", "photo editor"})), R"({"note":null,"ok":true,"term":"photo editor"})");
    EXPECT_EQ(temp.rows("SELECT note FROM meta"), (std::vector<std::string>{"null"}));
    // A note for an untracked term creates its row.
    call({"note", "1", "us", "dog", "  "});
    // The note for "dog" was only spaces, so it is stored as NULL and not as empty text.
    EXPECT_EQ(temp.rows("SELECT term, note FROM meta ORDER BY term"),
              (std::vector<std::string>{"dog|null", "photo editor|null"}));
}

TEST_F(Dispatch, TagAndUntag) {
    // A blank tag is answered with ok false, not with an exception, so callers must look at the
    // reply here.
    EXPECT_EQ(Engine::json(call({"tag", "1", "us", "   ", "cat"})), R"({"error":"empty tag","ok":false})");
    // The tag is trimmed but keeps its letter case. The terms number is 2 because it counts the
    // words given, the blank one included, though only one row is stored.
    EXPECT_EQ(Engine::json(call({"tag", "1", "US", " Brand ", "Photo  Editor", "   "})),
              R"({"ok":true,"removed":false,"tag":"Brand","terms":2})");
    // Tagging the same term again must not add a second row.
    call({"tag", "1", "us", "Brand", "photo editor"});
    EXPECT_EQ(temp.rows("SELECT * FROM tags"), (std::vector<std::string>{"1|us|photo editor|Brand"}));
    // The reply does not tell whether a row was deleted: removed only says that the command was
    // untag, and terms again counts the words given.
    EXPECT_EQ(Engine::json(call({"untag", "1", "us", "never", "photo editor"})),
              R"({"ok":true,"removed":true,"tag":"never","terms":1})");
    EXPECT_EQ(temp.rows("SELECT count(*) FROM tags"), (std::vector<std::string>{"1"}));
    call({"untag", "1", "us", "Brand", "PHOTO EDITOR"});
    EXPECT_EQ(temp.rows("SELECT count(*) FROM tags"), (std::vector<std::string>{"0"}));
}

TEST_F(Dispatch, NeedPopCountsOnlyRecentConsoleAndSuggestValues) {
    // Each term fails or passes for one reason: the age of its value, its source, or its country.
    temp.seed("INSERT INTO added_apps VALUES ('1','A',NULL,'us','{day:0}');"
              "INSERT INTO tracked VALUES ('1','us','fresh','d','m'),('1','us','old','d','m'),"
              "('1','us','astro','d','m'),('1','us','suggested','d','m'),('1','us','today','d','m'),"
              "('1','us','other country','d','m');"
              "INSERT INTO console_pop VALUES ('{day:-7}','us','fresh',10,'console'),"
              "('{day:-8}','us','old',10,'console'),('{day:0}','us','astro',10,'astro'),"
              "('{day:-2}','us','suggested',10,'suggest'),('{day:0}','us','today',10,'console'),"
              "('{day:0}','gb','other country',10,'console');");
    // The day exactly seven days back is still inside the window. A value from source astro never
    // counts, however new, whereas suggest counts like console.
    EXPECT_EQ(Engine::json(call({"need-pop", "1", "us"})),
              R"({"app_id":"1","cc":"us","ok":true,"terms":["astro","old","other country"]})");
    // With 0 days only today's values count, so "today" is the one term missing from the list.
    EXPECT_EQ(call({"need-pop", "1", "us", "--days", "0"})["terms"],
              Value::array({"astro", "fresh", "old", "other country", "suggested"}));
}

}  // namespace
