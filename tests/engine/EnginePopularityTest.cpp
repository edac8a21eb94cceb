/*
 * Checks how keyword popularity is stored, chosen and read back. putPop writes given values to
 * console_pop, popularityObject decides between a console row and a monthly report row, and the
 * readers for one keyword, for an app's tracked keywords and for the board apply that choice to
 * the newest rows of the tables. The tests seed a temporary database or let putPop fill it, then
 * mostly compare replies as JSON text. knownPop and the pop and top commands are checked for
 * batches, date window and paging.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

#include "engine/EngineJson.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineValues.h"
#include "support/TestKit.h"

using Engine::Value;
using TestKit::failureOf;
using TestKit::TempDatabase;

namespace {

class Popularity : public ::testing::Test {
protected:
    // Declared before db so that it is initialised first and destroyed last; db is opened from it.
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
};

// SQLite calls this before a commit takes effect; returning 0 lets the commit go on, while any
// other value would turn it into a rollback.
int countCommit(void* count) {
    ++*static_cast<int*>(count);
    return 0;
}

TEST_F(Popularity, PutPopWritesChunksOfFiveThousand) {
    std::vector<Value> rows;
    // The remainder keeps each popularity between 0 and 99, so none is refused.
    for (int i = 0; i < 12001; ++i) rows.push_back({{"term", "term " + std::to_string(i)}, {"pop", i % 100}});
    int commits = 0;
    sqlite3_commit_hook(db->handle(), countCommit, &commits);
    EXPECT_EQ(Engine::json(Engine::putPop("US", rows, db.get(), "console")), R"({"ok":true,"refused":0,"stored":12001})");
    // The hook holds a pointer to a local variable, while db lives on after the test body, so the
    // hook is taken off here.
    sqlite3_commit_hook(db->handle(), nullptr, nullptr);
    // 5000, 5000 and 2001 rows, each chunk in a transaction of its own.
    EXPECT_EQ(commits, 3);
    EXPECT_EQ(temp.rows("SELECT count(*), min(cc), max(day) FROM console_pop"),
              (std::vector<std::string>{"12001|us|" + Engine::day(0)}));
}

TEST_F(Popularity, PutPopNormalisesSkipsEmptyValuesAndKeepsLaterOne) {
    // The first and last term are the same keyword once outer blanks are trimmed, inner ones
    // joined and letters lowered, so 44 replaces 42. A null or absent popularity is passed over
    // without being refused, even where the term is missing too. Row numbers in the refusal start
    // at 1.
    std::vector<Value> rows = {
        {{"term", "  Photo   Editor"}, {"pop", 42}},
        {{"pop", nullptr}},
        {{"term", "cat"}},
        {{"term", "dog"}, {"pop", 3.5}, {"extra", true}},
        {{"term", "photo editor"}, {"pop", 44}},
    };
    EXPECT_EQ(Engine::json(Engine::putPop("us", rows, db.get(), "console")),
              R"({"ok":true,"refusal":"row 4 (\"dog\"): pop 3.5 is not a whole number from 0 to 100","refused":1,)"
              R"("stored":5})");
    EXPECT_EQ(temp.rows("SELECT term, pop, source FROM console_pop ORDER BY term"),
              (std::vector<std::string>{"photo editor|44|console"}));
}

// Only a whole number on the scale of 100 is a popularity; anything else is
// refused, counted and never stored, so need-pop keeps asking for it.
TEST_F(Popularity, PutPopStoresOnlyWholeNumbersFromZeroToHundred) {
    struct Case {
        Value pop;
        std::optional<std::string> stored;  // as SQLite shows it; none when refused
    };
    // Doubles pass when their value is whole, so 42.0 and 1e2 are kept; true and "42" are refused
    // because they are not JSON numbers. The large unsigned value doesn't fit a signed 64-bit
    // integer and infinity has no integer form, so both have to be refused rather than converted.
    const Case cases[] = {
        {0, "0"},         {100, "100"},       {42.0, "42"},    {1e2, "100"},
        {"abc", {}},      {-7, {}},           {101, {}},       {3.5, {}},
        {-0.5, {}},       {Value::object(), {}}, {Value::array({5}), {}}, {true, {}},
        {"42", {}},       {Value(std::uint64_t(18446744073709551615ull)), {}},
        {std::numeric_limits<double>::infinity(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pop.dump());
        // A row left by an accepted case would otherwise show up in a refused case after it.
        db->query("DELETE FROM console_pop");
        Value reply = Engine::putPop("us", {{{"term", "cat"}, {"pop", c.pop}}}, db.get(), "console");
        EXPECT_EQ(reply["stored"], 1);  // the object given, whether its value was kept or not
        EXPECT_EQ(reply["refused"], c.stored ? 0 : 1);
        EXPECT_EQ(reply.contains("refusal"), !c.stored);
        // typeof tells a stored integer 42 from a stored 42.0.
        EXPECT_EQ(temp.rows("SELECT pop, typeof(pop) FROM console_pop"),
                  c.stored ? std::vector<std::string>{*c.stored + "|integer"} : std::vector<std::string>{});
    }
}

// "stored" counts every object of the file; the refused ones are also told apart.
TEST_F(Popularity, PutPopCountsEveryObjectAndNamesTheFirstRefusal) {
    // "two" has no popularity and "three" a null one: both count as stored, neither as refused.
    // "four" and "five" make the 2, and the message describes the first of them by its place among
    // all six rows.
    std::vector<Value> rows = {
        {{"term", "one"}, {"pop", 40}},   {{"term", "two"}},
        {{"term", "three"}, {"pop", nullptr}}, {{"term", "four"}, {"pop", "abc"}},
        {{"term", "five"}, {"pop", -7}},  {{"term", "six"}, {"pop", 60}},
    };
    EXPECT_EQ(Engine::json(Engine::putPop("us", rows, db.get(), "console")),
              R"({"ok":true,"refusal":"row 4 (\"four\"): pop \"abc\" is not a whole number from 0 to 100",)"
              R"("refused":2,"stored":6})");
    EXPECT_EQ(temp.rows("SELECT term, pop FROM console_pop ORDER BY term"),
              (std::vector<std::string>{"one|40", "six|60"}));
}

TEST_F(Popularity, PutPopWithoutTextTermStoresNothing) {
    // The first row is good, yet the table stays empty: a term that isn't text, beside a
    // popularity, fails the call as a whole and leaves nothing half written.
    std::vector<Value> rows = {{{"term", "cat"}, {"pop", 10}}, {{"term", 7}, {"pop", 10}}};
    EXPECT_EQ(failureOf([&] { Engine::putPop("us", rows, db.get(), "console"); }), "KeyError: 'term'");
    EXPECT_EQ(temp.rows("SELECT count(*) FROM console_pop"), (std::vector<std::string>{"0"}));
}

// A console value of 5 counts as not measured and gives way to a monthly value above it: 5 against
// 30 shows 30, while 5 against 5 stays with the console. A console value of 6 is measured and
// holds even against 90.
TEST(PopularityObject, ChoosesBetweenConsoleAndMonthly) {
    using Row = std::optional<std::vector<Value>>;
    // The order of the columns matters, as popularityObject takes rows as plain lists: day,
    // popularity and source here; month, pop100, pop5 and genres in the monthly row.
    auto console = [](Value pop) { return Row(std::vector<Value>{"2026-01-02", pop, "console"}); };
    auto monthly = [](Value pop100) { return Row(std::vector<Value>{"2025-12", pop100, 3, "GAMES,UTIL"}); };
    const std::string monthly30 = R"({"genres":"GAMES,UTIL","measured":true,"month":"2025-12","pop100":30,"pop5":3,"source":"ads_api"})";
    auto consoleForm = [](const std::string& pop, bool measured) {
        return std::string(R"({"genres":null,"measured":)") + (measured ? "true" : "false") +
               R"(,"month":"2026-01-02","pop100":)" + pop + R"(,"pop5":null,"source":"console"})";
    };
    struct Case {
        const char* name;
        Row console, monthly;
        std::string expected;
    };
    // Null and text differ: a console row with a null value still keeps the monthly row out, while
    // one with text is passed over as if it were absent. A monthly row can do without its
    // popularity but not without its month: lacking that, the answer is null even with a
    // popularity of 30.
    const Case cases[] = {
        {"low console, higher monthly", console(5), monthly(30), monthly30},
        {"low console, equal monthly", console(5), monthly(5), consoleForm("5", false)},
        {"low console, null monthly", console(5), monthly(nullptr), consoleForm("5", false)},
        {"measured console wins", console(6), monthly(90), consoleForm("6", true)},
        // A popularity is a whole number: a fraction is measured but shows no value.
        {"fractional console", console(5.5), monthly(90), consoleForm("null", true)},
        {"null console ignores monthly", console(nullptr), monthly(90), consoleForm("null", false)},
        {"text console", console("x"), monthly(1), R"({"genres":"GAMES,UTIL","measured":true,"month":"2025-12","pop100":1,"pop5":3,"source":"ads_api"})"},
        {"monthly only", std::nullopt, monthly(30), monthly30},
        {"monthly null pop", std::nullopt, monthly(nullptr),
         R"({"genres":"GAMES,UTIL","measured":false,"month":"2025-12","pop100":null,"pop5":3,"source":"ads_api"})"},
        {"monthly without month", std::nullopt, Row(std::vector<Value>{nullptr, 30, 3, "G"}), "null"},
        {"nothing", std::nullopt, std::nullopt, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::json(Engine::popularityObject(c.console, c.monthly)), c.expected);
    }
}

TEST_F(Popularity, ReadsNewestRowsOfBothTables) {
    // The older console value of 50 would win over the report; the newest, 4, is low enough to
    // give way to it. In the report month 2025-12 cat has 20 and 35, so 35 is shown, and the 80 of
    // 2025-11 is ignored.
    temp.seed("INSERT INTO console_pop VALUES ('2026-01-01','us','cat',50,'console'),('2026-01-05','us','cat',4,'astro');"
              "INSERT INTO popularity VALUES ('2025-11','us','GAMES','cat',80,4,NULL,NULL),"
              "('2025-12','us','GAMES','cat',20,2,NULL,NULL),('2025-12','us','UTIL','cat',35,3,NULL,NULL),"
              "('2025-12','us','GAMES','dog',60,3,NULL,NULL);"
              "INSERT INTO tracked VALUES ('1','us','cat','d','m'),('1','us','dog','d','m'),('1','us','emu','d','m');");
    const std::string cat =
        R"({"genres":"GAMES,UTIL","measured":true,"month":"2025-12","pop100":35,"pop5":3,"source":"ads_api"})";
    EXPECT_EQ(Engine::json(Engine::popularity(*db, "us", " CAT ")), cat);
    EXPECT_EQ(Engine::json(Engine::popularity(*db, "us", "emu")), "null");
    // emu is tracked but has no popularity row, so the map leaves it out, where the reading of a
    // single keyword gives null.
    EXPECT_EQ(Engine::json(Engine::trackedPopularity(*db, "1", "us")),
              R"({"cat":)" + cat +
                  R"(,"dog":{"genres":"GAMES","measured":true,"month":"2025-12","pop100":60,"pop5":3,"source":"ads_api"}})");
}

// Of a keyword's report months the newest text wins, whatever else the
// months hold; the board's walk and the map of every keyword agree.
TEST_F(Popularity, TheNewestReportMonthWinsOnTheBoardAndInTheMap) {
    // cat's newest month is stored first and has the lowest popularity of its rows, so neither the
    // last row nor the highest value can pass for the right answer.
    temp.seed("INSERT INTO tracked VALUES ('1','us','cat','d','m'),('1','us','dog','d','m'),('1','us','emu','d','m'),"
              "('1','us','fox','d','m');"
              // Months out of order, one of them without a month.
              "INSERT INTO popularity VALUES ('2025-12','us','GAMES','cat',20,2,NULL,NULL),"
              "('2025-10','us','GAMES','cat',90,5,NULL,NULL),(NULL,'us','GAMES','cat',99,5,NULL,NULL),"
              // A month of invalid bytes reads as its repaired text, which sorts after every digit.
              "('2025-12','us','GAMES','dog',10,1,NULL,NULL),(CAST(X'3230FF' AS TEXT),'us','UTIL','dog',11,1,NULL,NULL),"
              // A month stored as bytes reads as no text: any text month beats it.
              "(X'32303939','us','GAMES','emu',70,4,NULL,NULL),('2024-01','us','GAMES','emu',30,2,NULL,NULL),"
              // Only rows without a month: nothing is known.
              "(NULL,'us','GAMES','fox',50,3,NULL,NULL);");
    auto monthly = [](const std::string& month, int pop100, int pop5, const std::string& genres) {
        return R"({"genres":")" + genres + R"(","measured":true,"month":")" + month + R"(","pop100":)" +
               std::to_string(pop100) + R"(,"pop5":)" + std::to_string(pop5) + R"(,"source":"ads_api"})";
    };
    // dog's month is expected with the UTF-8 replacement character in place of its invalid byte.
    // Being the third character, it is compared with the second 2 of "2025-12" and sorts after it,
    // so the repaired month wins.
    const std::string cat = monthly("2025-12", 20, 2, "GAMES"), dog = monthly("20\xEF\xBF\xBD", 11, 1, "UTIL"),
                      emu = monthly("2024-01", 30, 2, "GAMES");
    EXPECT_EQ(Engine::json(Engine::trackedPopularity(*db, "1", "us")),
              R"({"cat":)" + cat + R"(,"dog":)" + dog + R"(,"emu":)" + emu + "}");
    // One walk answers for all four terms, asked in ascending order. fox has a row but no month,
    // so the walk gives null where the map has no key.
    Engine::TrackedPopularityWalk walk(*db, "1", "us");
    struct Case {
        const char* term;
        std::string expected;
    } cases[] = {{"cat", cat}, {"dog", dog}, {"emu", emu}, {"fox", "null"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(Engine::json(walk.of(c.term)), c.expected);
    }
}

// The board's walk totals each keyword's newest month itself; it must give
// what the grouping gives: genres in stored order, nulls passed over, and
// rows of other kinds (a fractional popularity, an empty genre) totalled as
// SQLite totals them.
TEST_F(Popularity, TheWalkTotalsTheNewestMonthAsTheGroupingDoes) {
    // For ant the two maxima come from different rows: 35 from GAMES and 4 from BOOKS, whose
    // popularity is null. Neither the 99 of 2025-11 nor its genre ZOO may leak into the newest
    // month.
    temp.seed("INSERT INTO tracked VALUES ('1','us','ant','d','m'),('1','us','bee','d','m'),('1','us','cow','d','m'),"
              "('1','us','doe','d','m'),('1','us','elk','d','m');"
              // Months interleaved in stored order, genres stored against their alphabetical order.
              "INSERT INTO popularity VALUES ('2025-12','us','UTIL','ant',20,2,NULL,NULL),"
              "('2025-11','us','ZOO','ant',99,5,NULL,NULL),('2025-12','us','GAMES','ant',35,1,NULL,NULL),"
              "('2025-12','us','BOOKS','ant',NULL,4,NULL,NULL),"
              // Every popularity of the newest month null; one genre null.
              "('2025-10','us','GAMES','bee',50,3,NULL,NULL),('2025-12','us','GAMES','bee',NULL,NULL,NULL,NULL),"
              "('2025-12','us',NULL,'bee',NULL,NULL,NULL,NULL),"
              // A fractional popularity and an empty genre.
              "('2025-12','us','GAMES','cow',12.5,2,NULL,NULL),('2025-12','us','UTIL','cow',12,3,NULL,NULL),"
              "('2025-12','us','','doe',40,2,NULL,NULL),('2025-12','us','UTIL','doe',41,2,NULL,NULL),"
              // Only genres that are null.
              "('2026-01','us',NULL,'elk',7,1,NULL,NULL);");
    const Value map = Engine::trackedPopularity(*db, "1", "us");
    EXPECT_EQ(Engine::json(map["ant"]),
              R"({"genres":"UTIL,GAMES,BOOKS","measured":true,"month":"2025-12","pop100":35,"pop5":4,"source":"ads_api"})");
    Engine::TrackedPopularityWalk walk(*db, "1", "us");
    // Only ant is spelled out above; here every term of the walk is held against the map, so the
    // two ways of totalling can't drift apart. A term that the map leaves out has to be null in
    // the walk.
    for (const char* term : {"ant", "bee", "cow", "doe", "elk"}) {
        SCOPED_TRACE(term);
        EXPECT_EQ(Engine::json(walk.of(term)), Engine::json(map.contains(term) ? map[term] : Value()));
    }
}

int countInStatements(unsigned, void* count, void* statement, void*) {
    // For a statement event SQLite passes the prepared statement as the third argument, and
    // sqlite3_sql gives its text. Statements without the term list are not counted.
    std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql.find("term IN (") != std::string::npos) ++*static_cast<int*>(count);
    return 0;
}

TEST_F(Popularity, KnownPopBatchesAndHonoursTheWindow) {
    // edge lies on the last day of the 30-day window and late one day outside it. cat's newer
    // value, 15, counts although its source is suggest; astro's 9 doesn't, although it is from
    // today.
    temp.seed("INSERT INTO console_pop VALUES ('{day:-30}','us','edge',40,'console'),('{day:-31}','us','late',40,'console'),"
              "('{day:-3}','us','cat',12,'console'),('{day:-1}','us','cat',15,'suggest'),('{day:0}','us','astro',9,'astro');");
    std::vector<std::string> terms;
    for (int i = 0; i < 1197; ++i) terms.push_back("t" + std::to_string(i));
    // "Cat" and "cat " become one term and the empty one is dropped, so 1197 numbered terms and
    // cat, edge, late and astro make 1201.
    for (const char* t : {"Cat", "cat ", "", "edge", "late", "astro"}) terms.push_back(t);
    int statements = 0;
    sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, countInStatements, &statements);
    auto known = Engine::knownPop(*db, "us", terms, 30);
    // Tracing ends before statements, a local that the callback writes to, goes out of scope.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
    EXPECT_EQ(statements, 3);  // 1201 distinct terms: 500, 500, 201
    EXPECT_EQ(known.have, (std::map<std::string, Value>{{"cat", 15}, {"edge", 40}}));
    // 1201 less the two known terms. Missing terms keep the order in which they were given, which
    // the first and the last two entries check.
    EXPECT_EQ(known.missing.size(), 1199u);
    EXPECT_EQ(known.missing.front(), "t0");
    EXPECT_EQ(std::vector<std::string>(known.missing.end() - 2, known.missing.end()),
              (std::vector<std::string>{"late", "astro"}));
}

TEST_F(Popularity, PopReportsKnownValuesPerGivenTerm) {
    temp.seed("INSERT INTO console_pop VALUES ('{day:-1}','us','photo editor',5,'console'),('{day:-2}','us','cat',5.5,'console');");
    // The reply has one entry per given term, so a repeat shows twice and a blank term shows as
    // "", but the blank is not put in need_pop. Here 5.5 is shown as it is, where popularityObject
    // gives null for a fraction.
    EXPECT_EQ(Engine::json(Engine::dispatch({"pop", "x", "US", "Photo Editor", "photo editor", "  ", "cat", "dog"}, db.get())),
              R"({"cc":"us","need_pop":["dog"],"ok":true,"popularity":[)"
              R"({"measured":false,"pop":5,"term":"photo editor"},{"measured":false,"pop":5,"term":"photo editor"},)"
              R"({"measured":null,"pop":null,"term":""},{"measured":true,"pop":5.5,"term":"cat"},)"
              R"({"measured":null,"pop":null,"term":"dog"}]})");
    EXPECT_EQ(Engine::json(Engine::dispatch({"pop", "x", "us"}, db.get())),
              R"({"cc":"us","need_pop":[],"ok":true,"popularity":[]})");
}

TEST_F(Popularity, TopPagesTheNewestReport) {
    // Without a report the command still answers ok, with the reason in errors and the connection
    // it lacks in needs.
    EXPECT_EQ(Engine::json(Engine::dispatch({"top", "FR"}, db.get())),
              R"({"cc":"fr","errors":["Most searched comes from Apple Ads' monthly search report, which needs an Apple )"
              R"(Ads API connection. It isn't available for FR yet."],"genres":[],"month":null,"needs":"apple_ads",)"
              R"("ok":true,"rows":[]})");
    // "old" has the highest popularity but belongs to the earlier month, so it must not appear.
    // cat's two genres merge into one row with the higher value, 70.
    temp.seed("INSERT INTO popularity VALUES ('2025-11','us','GAMES','old',99,5,NULL,NULL),"
              "('2025-12','us','GAMES','cat',50,3,NULL,NULL),('2025-12','us','UTIL','cat',70,4,NULL,NULL),"
              "('2025-12','us','GAMES','bee',50,3,NULL,NULL),('2025-12','us','UTIL','ant',10,1,NULL,NULL);");
    EXPECT_EQ(Engine::json(Engine::dispatch({"top", "us"}, db.get())),
              R"({"cc":"us","genres":["GAMES","UTIL"],"month":"2025-12","ok":true,"rows":[)"
              R"({"genres":"GAMES,UTIL","pop":70,"term":"cat"},{"genres":"GAMES","pop":50,"term":"bee"},)"
              R"({"genres":"UTIL","pop":10,"term":"ant"}]})");
    // Within GAMES cat counts 50, not its 70 from UTIL, and ties with bee. Equal values go by
    // term, so bee is at offset 0 and cat at offset 1. The genre is given in lower case and still
    // matches.
    EXPECT_EQ(Engine::dispatch({"top", "us", "--genre", "games", "--limit", "1", "--offset", "1"}, db.get())["rows"],
              Value::parse(R"([{"genres":"GAMES","pop":50,"term":"cat"}])"));
    // An empty genre filters nothing.
    EXPECT_EQ(Engine::dispatch({"top", "us", "--genre", ""}, db.get())["rows"].size(), 3u);
    // Past the last row the month is still given, which tells this page from a country without a
    // report.
    auto past = Engine::dispatch({"top", "us", "--offset", "200"}, db.get());
    EXPECT_EQ(past["rows"], Value::array());
    EXPECT_EQ(past["month"], "2025-12");
}

}  // namespace
