/*
 * Runs the built program as a child process with --engine and compares its one-line JSON reply and
 * exit status. Refusals also exit with zero, so the "ok" field tells success from failure.
 * Arguments, environment variables and files in a temporary folder are the way in; the reply and
 * the database, read back with the sqlite3 shell, are the way out. The later tests run the program
 * as an unprivileged user to see how it behaves when the database or its folder can't be written.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/EngineValues.h"
#include "fakes/FakeAppStore.h"
#include "support/BuildPaths.h"
#include "support/TestKit.h"

using TestKit::ostralyn;
using TestKit::TempDir;

namespace {

// The path goes in single quotes and the statement in double quotes, so SQL passed here writes its
// literals with single quotes and must not contain a double quote. Reading through a separate tool
// checks what is in the file rather than what the engine reports. The output keeps its final
// newline, which is why expected values end in one.
std::string sqliteShell(const std::filesystem::path& db, const std::string& sql) {
    return TestKit::shellOutput("sqlite3 '" + db.string() + "' \"" + sql + "\"");
}

TEST(EngineCommandMode, RepliesOnOneLineAndExitsZero) {
    TempDir dir;
    std::map<std::string, std::string> env{{"VT_DB", (dir / "k.sqlite").string()}};
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    // The cases go from no command at all, through an unknown one (names are case-sensitive, so
    // "LIST" is not "list"), to bad or missing arguments. A tag of one space counts as empty.
    const Case cases[] = {
        {{"--engine"}, R"({"error":"IndexError: list index out of range","ok":false})"},
        {{"--engine", "LIST"}, R"({"error":"ValueError: unknown command LIST","ok":false})"},
        {{"--engine", "need-pop", "123", "us", "--days", "9x"},
         R"({"error":"ValueError: invalid literal for int() with base 10: '9x'","ok":false})"},
        {{"--engine", "added-apps", "--db"}, R"({"error":"--db needs a path to a keywords.sqlite file","ok":false})"},
        {{"--engine", "tag", "1", "us", " "}, R"({"error":"empty tag","ok":false})"},
        // Invalid UTF-8 in an argument comes back repaired.
        {{"--engine", "note", "1", "us", "caf\xE9"}, "{\"note\":null,\"ok\":true,\"term\":\"caf\xEF\xBF\xBD\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        auto run = ostralyn(c.arguments, env);
        // Even an error reply exits with zero, so a caller has to look at "ok" and not at the
        // status.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out + "\n");
    }
}

// Bytes stored where text or a number belongs (another program wrote the
// file) read as no value: the commands that list them answer in full.
TEST(EngineCommandMode, BytesStoredAnywhereReadAsNoValue) {
    TestKit::TempDatabase temp;
    // X'..' is a blob literal, and SQLite keeps a blob as it is even in a text or number column.
    // Each bad value sits beside good ones in the same row or table, to show that the rest is
    // still read.
    temp.seed(R"(
        INSERT INTO added_apps VALUES ('123','Alpha',X'89504E47','us','{day:-1}');
        INSERT INTO tracked VALUES ('123','us','alpha','d',X'01'), ('123','us','beta','d','manual');
        INSERT INTO ranks VALUES ('{day:-1}','123','us','alpha',X'02',10), (X'03','123','us','beta',4,10);
        INSERT INTO serp VALUES ('{day:-1}','us','alpha','[]',X'04');
        INSERT INTO meta VALUES ('123','us','alpha',X'05',X'06');
        INSERT INTO tags VALUES ('123','us','alpha',X'07'), ('123','us','alpha','kids');
    )");
    const std::string db = temp.path().string();

    auto apps = ostralyn({"--engine", "added-apps", "--db", db});
    EXPECT_EQ(apps.status, 0);
    EXPECT_EQ(apps.out, R"({"apps":[{"cc":"us","icon":null,"id":"123","name":"Alpha"}],"ok":true})"
                        "\n");

    auto list = ostralyn({"--engine", "list", "123", "us", "--db", db});
    EXPECT_EQ(list.status, 0);
    const std::string d1 = Engine::day(-1);
    // For "alpha" the blob is the rank, so its day stays and the rank is null. For "beta" the blob
    // is the day, which reads as an empty string while rank 4 is kept. The blob tag is left out of
    // the list altogether and "kids" remains.
    EXPECT_EQ(list.out,
              R"({"app_id":"123","cc":"us","ok":true,"popularity_month":null,)"
              R"("stale":{"age_days":null,"is_stale":true,"newest_rank_day":null},"terms":[)"
              R"({"difficulty":null,"difficulty_model":null,"history":[{"day":")" + d1 + R"(","rank":null}],)"
              R"("leader":null,"note":null,"popularity":null,"rank":null,"rank_7d":null,"rank_day":")" + d1 +
                  R"(","source":null,"tags":["kids"],"term":"alpha"},)"
              R"({"difficulty":null,"difficulty_model":null,"history":[{"day":"","rank":4}],"leader":null,)"
              R"("note":null,"popularity":null,"rank":4,"rank_7d":4,"rank_day":"","source":"manual","tags":[],)"
              R"("term":"beta"}]})"
              "\n");

    auto csv = ostralyn({"--engine", "export", "123", "us", "--db", db});
    EXPECT_EQ(csv.status, 0);
    auto reply = nlohmann::json::parse(csv.out);
    EXPECT_EQ(reply["ok"], true) << csv.out;
    // Both keywords must be exported: a row with an unreadable value still counts as a row.
    EXPECT_EQ(reply["rows"], 2);
}

TEST(EngineCommandMode, CreatesDatabaseWhereVtDbOrDbPoints) {
    TempDir dir;
    // The folder "x" does not exist yet, so the engine has to make it as well as the file.
    auto viaEnv = dir / "x" / "k.sqlite";
    auto run = ostralyn({"--engine", "added-apps"}, {{"VT_DB", viaEnv.string()}});
    EXPECT_EQ(run.out, "{\"apps\":[],\"ok\":true}\n");
    EXPECT_EQ(sqliteShell(viaEnv, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              "added_apps\nads_terms\nconsole_pop\nmeta\npopularity\nranks\nrating_apps\nratings\nrivals\nserp\ntags\ntracked\n");
    // SQLite makes indexes of its own for primary keys and unique columns, and those have a null
    // sql entry. The condition leaves them out, so just the indexes made by a CREATE INDEX
    // statement are listed.
    EXPECT_EQ(sqliteShell(viaEnv, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name"),
              "cpop_term\npop_term\nranks_term\nserp_term\n");
    EXPECT_EQ(sqliteShell(viaEnv, "PRAGMA user_version"), "2\n");
    // Write-ahead mode is stored in the database file, so another process such as this shell sees
    // it too.
    EXPECT_EQ(sqliteShell(viaEnv, "PRAGMA journal_mode"), "wal\n");

    // --db wins over VT_DB, and "~" stands for the home folder.
    auto other = dir / "home" / "k.sqlite";
    std::filesystem::create_directories(dir / "home");
    // HOME points into the temporary folder, so "~" leads there and not to the home of whoever
    // runs the test.
    run = ostralyn({"--engine", "added-apps", "--db", "~/k.sqlite"},
                   {{"VT_DB", (dir / "unused.sqlite").string()}, {"HOME", (dir / "home").string()}});
    EXPECT_EQ(run.out, "{\"apps\":[],\"ok\":true}\n");
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_FALSE(std::filesystem::exists(dir / "unused.sqlite"));
}

TEST(EngineCommandMode, TracksUntracksAndRemovesAnApp) {
    TempDir dir;
    auto db = dir / "k.sqlite";
    std::map<std::string, std::string> env{{"VT_DB", db.string()}};
    // The refused command has a second use: it creates the schema that the direct inserts below
    // need.
    EXPECT_EQ(ostralyn({"--engine", "track", "42", "us", "cat"}, env).out,
              "{\"error\":\"Add this app first. Ostralyn tracks keywords only for apps you've added.\",\"ok\":false}\n");
    // The rating belongs to the rival "77", not to app "42". Removing "42" must clear it as well.
    sqliteShell(db, "INSERT INTO added_apps VALUES ('42','Snap',NULL,'us','2026-01-01'); "
                    "INSERT INTO rivals VALUES ('42','77'); INSERT INTO ratings VALUES ('2026-01-01','77','us',4.5,9);");
    // Case and white space are evened out before counting: "  Photo\tEditor " and "photo editor"
    // are one keyword, so three arguments add two. "US" is stored as "us".
    EXPECT_EQ(ostralyn({"--engine", "track", "42", "US", "  Photo\tEditor ", "photo editor", "cat"}, env).out,
              "{\"added\":2,\"dropped\":0,\"ok\":true,\"tracked\":2}\n");
    // "tracked" counts one storefront. The answer is 1 although "us" already has two keywords.
    EXPECT_EQ(ostralyn({"--engine", "track", "42", "gb", "cat"}, env).out,
              "{\"added\":1,\"dropped\":0,\"ok\":true,\"tracked\":1}\n");
    // "CAT" matches "cat", and the same keyword in "gb" stays.
    EXPECT_EQ(ostralyn({"--engine", "untrack", "42", "us", "CAT"}, env).out, "{\"ok\":true}\n");
    EXPECT_EQ(sqliteShell(db, "SELECT cc, term FROM tracked ORDER BY cc"), "gb|cat\nus|photo editor\n");
    // "keywords" covers all storefronts: "cat" in "gb" and "photo editor" in "us" make 2.
    EXPECT_EQ(ostralyn({"--engine", "remove-app", "42"}, env).out, "{\"app_id\":\"42\",\"keywords\":2,\"ok\":true}\n");
    // Counts can't be negative, so a sum of zero means that all four tables are empty.
    EXPECT_EQ(sqliteShell(db, "SELECT (SELECT count(*) FROM tracked)+(SELECT count(*) FROM rivals)+"
                              "(SELECT count(*) FROM ratings)+(SELECT count(*) FROM added_apps)"),
              "0\n");
    EXPECT_EQ(ostralyn({"--engine", "remove-app", "42"}, env).out,
              "{\"error\":\"That app isn't in Ostralyn.\",\"ok\":false}\n");
}

TEST(EngineCommandMode, PutPopStoresRowsFileOrNothing) {
    TempDir dir;
    auto db = dir / "k.sqlite";
    std::map<std::string, std::string> env{{"VT_DB", db.string()}};
    TestKit::writeFile(dir / "rows.json", R"([{"term":"Photo  Editor","pop":42},{"term":"cat","pop":null}])");
    TestKit::writeFile(dir / "object.json", R"({"term":"cat","pop":1})");
    // The first row is valid. It must not be stored when a later element is wrong, and the same
    // goes for "emu" in the file with the missing term.
    TestKit::writeFile(dir / "mixed.json", R"([{"term":"dog","pop":1}, 5])");
    TestKit::writeFile(dir / "broken.json", R"([{"term":)");
    TestKit::writeFile(dir / "noterm.json", R"([{"term":"emu","pop":1},{"pop":2}])");

    // "stored" counts the rows taken, including the one with a null popularity, so it is 2 while
    // the table gets one row.
    EXPECT_EQ(ostralyn({"--engine", "put-pop", "US", (dir / "rows.json").string()}, env).out,
              "{\"ok\":true,\"refused\":0,\"stored\":2}\n");
    const std::string shape = "{\"error\":\"TypeError: popularity rows must be an array of objects\",\"ok\":false}\n";
    EXPECT_EQ(ostralyn({"--engine", "put-pop", "us", (dir / "object.json").string()}, env).out, shape);
    EXPECT_EQ(ostralyn({"--engine", "put-pop", "us", (dir / "mixed.json").string()}, env).out, shape);
    EXPECT_EQ(ostralyn({"--engine", "put-pop", "us", (dir / "noterm.json").string()}, env).out,
              "{\"error\":\"KeyError: 'term'\",\"ok\":false}\n");
    // The exact wording depends on what went wrong with the file, so the test asks just for a
    // refusal that names it.
    for (const char* name : {"broken.json", "missing.json"}) {
        SCOPED_TRACE(name);
        auto run = ostralyn({"--engine", "put-pop", "us", (dir / name).string()}, env);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("\"ok\":false"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(name), std::string::npos) << run.out;
    }
    // One row after six runs: the failed files left nothing behind, not even their valid first
    // rows, and the null for "cat" made no row.
    EXPECT_EQ(sqliteShell(db, "SELECT cc, term, pop, source FROM console_pop"), "us|photo editor|42|console\n");
    // The stored value is found again under the evened-out term, and an empty need_pop says that
    // nothing is left to ask for.
    EXPECT_EQ(ostralyn({"--engine", "pop", "x", "us", "photo editor"}, env).out,
              "{\"cc\":\"us\",\"need_pop\":[],\"ok\":true,\"popularity\":[{\"measured\":true,\"pop\":42,\"term\":\"photo editor\"}]}\n");
}

TEST(EngineCommandMode, PutPopRefusesWhatIsNoPopularityAndNeedPopStillAsks) {
    TempDir dir;
    TestKit::TempDatabase db;
    for (const char* term : {"good", "none", "null", "text", "negative", "object"})
        db.seed(std::string("INSERT INTO tracked VALUES ('1','us','") + term + "','d','manual');");
    std::map<std::string, std::string> env{{"VT_DB", db.path().string()}};
    // "none" and "null" say that there is no value, which is allowed. "text", "negative" and
    // "object" give something that is not a popularity, which makes three refusals.
    TestKit::writeFile(dir / "rows.json", R"([{"term":"good","pop":57},{"term":"none"},{"term":"null","pop":null},)"
                                          R"({"term":"text","pop":"abc"},{"term":"negative","pop":-7},)"
                                          R"({"term":"object","pop":{"v":1}}])");
    auto run = ostralyn({"--engine", "put-pop", "us", (dir / "rows.json").string()}, env);
    EXPECT_EQ(run.status, 0);
    // The reply explains the first refused row, counting rows from one: "text" is the fourth.
    // "stored" is 6 because it counts the rows of the file, refused ones included, while one value
    // reaches the table.
    EXPECT_EQ(run.out,
              "{\"ok\":true,\"refusal\":\"row 4 (\\\"text\\\"): pop \\\"abc\\\" is not a whole number from 0 to "
              "100\",\"refused\":3,\"stored\":6}\n");
    EXPECT_EQ(sqliteShell(db.path(), "SELECT term, pop FROM console_pop"), "good|57\n");
    // The refused terms are still asked for, along with the two that had no value. Only "good" is
    // missing from the list, which comes in alphabetical order.
    EXPECT_EQ(ostralyn({"--engine", "need-pop", "1", "us"}, env).out,
              "{\"app_id\":\"1\",\"cc\":\"us\",\"ok\":true,\"terms\":[\"negative\",\"none\",\"null\",\"object\","
              "\"text\"]}\n");
}

// However deep a rows file nests, the reply is a refusal on one line and nothing is stored.
TEST(EngineCommandMode, PutPopRefusesDeeplyNestedFiles) {
    TempDir dir;
    auto db = dir / "k.sqlite";
    std::map<std::string, std::string> env{{"VT_DB", db.string()}};
    // Creates the schema first, so that the count at the end has a table to read when each file is
    // refused.
    ASSERT_EQ(ostralyn({"--engine", "added-apps"}, env).status, 0);
    struct Case {
        const char* name;
        int depth;
        bool asValue;  // the nesting is a row's value, not the file around the rows
    };
    const Case cases[] = {
        {"a value 20,000 levels deep", 20000, true},
        {"a value 50,000 levels deep", 50000, true},
        {"a value 100,000 levels deep", 100000, true},
        {"lists around the rows 100,000 levels deep", 100000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Depth 3 would give "[[[1]]]". The brackets are balanced, so the depth alone is what the
        // engine can object to.
        const std::string deep = std::string(c.depth, '[') + "1" + std::string(c.depth, ']');
        // The position of the case in the array names its file. This works because the loop takes
        // each case by reference; a copy would have an unrelated address.
        const std::filesystem::path file = dir / (std::to_string(&c - cases) + ".json");
        // Both layouts also hold a valid row for "cat", which must not be stored either.
        TestKit::writeFile(file, c.asValue ? R"([{"term":"cat","pop":1},{"term":"dog","pop":)" + deep + "}]"
                                           : "[" + deep + R"(,{"term":"cat","pop":1}])");
        auto run = ostralyn({"--engine", "put-pop", "us", file.string()}, env);
        // A parser that ran out of stack would end the process by a signal, and the status would
        // no longer be zero.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "{\"error\":\"The data in “" + file.string() +
                               "” is nested more than 256 levels deep.\",\"ok\":false}\n");
    }
    EXPECT_EQ(sqliteShell(db, "SELECT count(*) FROM console_pop"), "0\n");
}

TEST(EngineCommandMode, ConcurrentWritersAllSucceedOrReportBusy) {
    TempDir dir;
    auto db = dir / "k.sqlite";
    std::map<std::string, std::string> env{{"VT_DB", db.string()}};
    // A fresh file: the processes also race to create the schema.
    std::string rows = "[";
    // The remainder keeps the popularity between 0 and 89, inside the range that put-pop accepts,
    // so no row is refused for its value.
    for (int i = 0; i < 3000; ++i) rows += std::string(i ? "," : "") + "{\"term\":\"t" + std::to_string(i) + "\",\"pop\":" + std::to_string(i % 90) + "}";
    rows += "]";
    TestKit::writeFile(dir / "rows.json", rows);

    constexpr int kWriters = 6;
    // The vector has its full size before the threads start, and each thread writes its own
    // element, so no lock is needed. Growing it in the threads would move elements under the
    // others.
    std::vector<TestKit::Run> runs(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] {
            // Writers 1, 3 and 5 store the same rows file, and writers 0, 2 and 4 each add a note,
            // so long and short writes compete for the lock.
            runs[i] = i % 2 ? ostralyn({"--engine", "put-pop", "us", (dir / "rows.json").string()}, env)
                            : ostralyn({"--engine", "note", "1", "us", "term" + std::to_string(i), "text"}, env);
        });
    // The results may be read only after all threads have ended.
    for (auto& t : threads) t.join();
    int succeeded = 0;
    for (const auto& run : runs) {
        EXPECT_EQ(run.status, 0);
        bool ok = run.out.find("\"ok\":true") != std::string::npos;
        bool busy = run.out.find("database is locked") != std::string::npos;
        // Waiting too long for the lock is an accepted outcome, but it has to be reported as such.
        // Any other error fails the test.
        EXPECT_TRUE(ok || busy) << run.out;
        succeeded += ok;
    }
    EXPECT_GT(succeeded, 0);
    // Every put-pop that ran stored the whole file: 3000 rows, never a part of it.
    EXPECT_EQ(sqliteShell(db, "SELECT count(*), count(DISTINCT term) FROM console_pop"), "3000|3000\n");
    EXPECT_EQ(sqliteShell(db, "PRAGMA integrity_check"), "ok\n");
}

// Keeps the permission bits and drops the file type, so the result compares directly with values
// such as 0700. A path that can't be read gives 0, which matches none of the expected modes.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Notes and keywords are the user's own: the folders the engine makes for the
// database are 0700 and a database it makes is 0600, its write-ahead files
// too. A database that is already there keeps its mode.
TEST(EngineCommandMode, TheDataFolderAndANewDatabaseArePrivate) {
    TempDir dir;
    // With this mask a plain create would give folders 0755 and files 0644, so the private modes
    // have to come from the engine. The mask belongs to the whole process and passes to its
    // children, so the old one is put back at the end.
    const mode_t mask = ::umask(022);
    std::map<std::string, std::string> env{{"HOME", dir.path().string()},
                                           {"XDG_DATA_HOME", (dir / "data").string()}};
    // Neither VT_DB nor --db is given here, so the engine picks its default place under
    // XDG_DATA_HOME, and has to make both folder levels.
    const std::filesystem::path folder = dir / "data" / "Ostralyn";
    auto noted = ostralyn({"--engine", "note", "1", "us", "cat", "mine"}, env);
    EXPECT_NE(noted.out.find("\"ok\":true"), std::string::npos) << noted.out << noted.err;
    EXPECT_EQ(modeOf(dir / "data"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "keywords.sqlite"), 0600u);
    // Covers whatever write-ahead files are still there, without requiring them: SQLite removes
    // them when the last connection closes in good order. The mask 077 picks the bits for group
    // and others.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(modeOf(entry.path()) & 077, 0u);
    }

    // Named by --db in a folder that is missing, and one made by someone else.
    auto named = dir / "named" / "k.sqlite";
    EXPECT_EQ(ostralyn({"--engine", "added-apps", "--db", named.string()}).out, "{\"apps\":[],\"ok\":true}\n");
    EXPECT_EQ(modeOf(named.parent_path()), 0700u);
    EXPECT_EQ(modeOf(named), 0600u);
    auto shared = dir / "shared.sqlite";
    // The shell makes this file before the engine sees it, so it counts as already there.
    sqliteShell(shared, "PRAGMA user_version=0;");
    ::chmod(shared.c_str(), 0644);
    EXPECT_EQ(ostralyn({"--engine", "added-apps", "--db", shared.string()}).out, "{\"apps\":[],\"ok\":true}\n");
    EXPECT_EQ(modeOf(shared), 0644u);
    ::umask(mask);
}

// SQLite would take a device or a FIFO for a database and leave its journal
// beside it; such a path is refused before SQLite opens it.
TEST(EngineCommandMode, ADatabaseThatIsNoRegularFileIsRefused) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The same device as /dev/null, made inside the test's folder (root only).
    const bool device = ::mknod((dir / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    // The check has to look at what a link leads to, since the link itself is neither a FIFO nor a
    // regular file.
    std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
    struct Case {
        std::filesystem::path path;
        bool byVariable;  // named by VT_DB rather than --db
    };
    // Both ways of naming the database are tried, and the reply has to quote the path as it was
    // given, not the target of the link.
    std::vector<Case> cases = {{dir / "fifo", false}, {dir / "link-to-fifo", true}, {"/dev/null", false},
                               {"/dev/zero", true}};
    if (device) cases.push_back({dir / "null", false});
    const char* const suffixes[] = {"-journal", "-wal", "-shm"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Notes which side files were there beforehand, so that the test blames the engine just
        // for new ones. This matters for paths in /dev, which the test does not own.
        std::vector<bool> before;
        for (const char* suffix : suffixes) before.push_back(std::filesystem::exists(c.path.string() + suffix));
        auto run = c.byVariable ? ostralyn({"--engine", "added-apps"}, {{"VT_DB", c.path.string()}})
                                : ostralyn({"--engine", "added-apps", "--db", c.path.string()});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "{\"error\":\"OperationalError: unable to open database file (“" + c.path.string() +
                               "” is not a regular file)\",\"ok\":false}\n");
        for (std::size_t i = 0; i < std::size(suffixes); ++i) {
            const std::string beside = c.path.string() + suffixes[i];
            if (!before[i] && std::filesystem::exists(beside)) {
                ADD_FAILURE() << "left " << beside;
                // Cleans up after a failure, because a file left in /dev would outlive the test
                // and its temporary folder.
                std::filesystem::remove(beside);
            }
        }
    }
}

// A database that this user may read but not change: the folder of another
// user, or a read-only copy. Root writes anywhere, so as root the engine runs
// as the unprivileged user "nobody".
class UnwritableDatabase : public ::testing::Test {
protected:
    // The engine may run as another user, who has to pass through this folder to reach the
    // database inside it.
    void SetUp() override { ::chmod(dir.path().c_str(), 0755); }
    // data/keywords.sqlite with the app "123" tracking "alpha" and "beta",
    // its last writer gone.
    void make() {
        // A failed ASSERT in here returns from make() and not from the test that called it, so the
        // test goes on and may show further failures that come from the first.
        std::filesystem::create_directories(folder);
        ASSERT_EQ(ostralyn({"--engine", "added-apps"}, {{"VT_DB", db.string()}}).status, 0);
        // Made private; here the other user may read it.
        ::chmod(db.c_str(), 0644);
        sqliteShell(db, "INSERT INTO added_apps VALUES ('123','Lumen',NULL,'us','2026-12-01');"
                        "INSERT INTO tracked VALUES ('123','us','alpha','2026-12-01','manual');"
                        "INSERT INTO tracked VALUES ('123','us','beta','2026-12-01','manual');");
        ASSERT_EQ(sqliteShell(db, "SELECT count(*) FROM tracked"), "2\n");
        // The last connection to close moves the log into the database and deletes it. The
        // read-only tests need this state, because a log with rows in it leads to a refusal
        // instead.
        ASSERT_FALSE(std::filesystem::exists(folder / "keywords.sqlite-wal"));
    }
    void TearDown() override {
        // Root's clean-up of the temporary folder needs nothing, others need write access back.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (!entry.is_symlink()) ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    // The environment is taken by value, so the paths set here don't show up in the caller's map.
    // They also replace any VT_DB or HOME that the caller passed.
    TestKit::Run engine(std::vector<std::string> arguments, const std::filesystem::path& at,
                        std::map<std::string, std::string> env = {}) {
        arguments.insert(arguments.begin(), "--engine");
        env["VT_DB"] = at.string();
        env["HOME"] = dir.path().string();
        return TestKit::ostralynUnprivileged(arguments, env);
    }
    static std::string refusal(const std::string& why) {
        return "{\"error\":\"OperationalError: attempt to write a readonly database (" + why + ")\",\"ok\":false}\n";
    }

    // Members are initialised in the order they are declared: db is built from folder, and folder
    // from dir. Changing the order would use a path before it exists.
    TempDir dir;
    const std::filesystem::path folder = dir / "data";
    const std::filesystem::path db = folder / "keywords.sqlite";
};

TEST_F(UnwritableDatabase, IsReadAndWritesSayWhichPartIsReadOnly) {
    // "alpha" and "beta" are already tracked, so adding "gamma" brings the total to 3.
    const std::string kTracked = "{\"added\":1,\"dropped\":0,\"ok\":true,\"tracked\":3}\n";
    // A link is followed to where SQLite writes: beside the file it reaches.
    struct Case {
        const char* name;
        mode_t folder;
        mode_t file;
        // Empty means that the database is named directly, with no link.
        std::optional<mode_t> linkFolder;  // the database named through a link in a folder of this mode
        std::string write;
    };
    // In the first case both the folder and the file are read-only, and the reply names the
    // folder. In the two link cases the mode of the link's own folder has no effect: 0555 there
    // still allows the write, and 0777 there does not help.
    const Case cases[] = {
        {"another user's folder", 0555, 0444, std::nullopt, refusal("the data folder is read-only")},
        {"a read-only copy in a writable folder", 0777, 0444, std::nullopt, refusal("the database file is read-only")},
        {"a link in a read-only folder to a writable one", 0777, 0666, 0555, kTracked},
        {"a link in a writable folder into a read-only one", 0555, 0666, 0777, refusal("the data folder is read-only")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        std::filesystem::path named = db;
        const std::filesystem::path links = dir / "links";
        // The link is made before its folder loses write access, as an ordinary user could not
        // create it afterwards. The modes of the database and its folder are likewise set last.
        if (c.linkFolder) {
            std::filesystem::create_directories(links);
            std::filesystem::create_symlink(db, links / "keywords.sqlite");
            named = links / "keywords.sqlite";
            ::chmod(links.c_str(), *c.linkFolder);
        }
        ::chmod(db.c_str(), c.file);
        ::chmod(folder.c_str(), c.folder);

        // Reading has to work in all four cases, even where SQLite can't create its side files
        // next to the database.
        auto read = engine({"list", "123", "us"}, named);
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_NE(read.out.find(R"("ok":true)"), std::string::npos) << read.out;
        EXPECT_NE(read.out.find(R"("term":"alpha")"), std::string::npos) << read.out;
        EXPECT_NE(read.out.find(R"("term":"beta")"), std::string::npos) << read.out;
        EXPECT_EQ(engine({"track", "123", "us", "gamma"}, named).out, c.write);

        // Called by hand to get write access back, since the sqlite3 shell and the removal below
        // need it when the test is not run by root. The framework calls it once more at the end,
        // which does no harm.
        TearDown();
        // Looks at the real file and not at the link: the accepted write must have arrived there,
        // and a refused one must have left nothing.
        EXPECT_EQ(sqliteShell(db, "SELECT term FROM tracked ORDER BY term"),
                  c.write == kTracked ? "alpha\nbeta\ngamma\n" : "alpha\nbeta\n");
        // The next case calls make() again, which expects to start without a database and to count
        // exactly two tracked keywords.
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(links);
    }
}

TEST_F(UnwritableDatabase, RowsLeftInAWriteAheadLogAreNeverHidden) {
    // A copy taken while a writer had "gamma" only in its log: the log came
    // along, its shared-memory file did not.
    make();
    const std::filesystem::path copy = dir / "copy";
    std::filesystem::create_directories(copy);
    {
        // With automatic checkpoints off, the new row stays in the log. The copies have to be made
        // while this connection is open, because closing the last connection would move the row
        // into the database and delete the log.
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer,
                               "PRAGMA wal_autocheckpoint=0;"
                               "INSERT INTO tracked VALUES ('123','us','gamma','2026-12-01','manual');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        std::filesystem::copy_file(db, copy / "keywords.sqlite");
        std::filesystem::copy_file(folder / "keywords.sqlite-wal", copy / "keywords.sqlite-wal");
        sqlite3_close(writer);
    }
    // If the log were empty, the copy would have nothing to hide and the first case below would
    // prove nothing.
    ASSERT_GT(std::filesystem::file_size(copy / "keywords.sqlite-wal"), 0u);
    const std::string waiting =
        "{\"error\":\"Changes to the keyword database wait in its write-ahead log (keywords.sqlite-wal), and its "
        "folder must be writable to read them.\",\"ok\":false}\n";
    struct Case {
        const char* name;
        mode_t folder;
        bool emptyLog;
        std::vector<std::string> terms;  // the terms listed, or none when refused
    };
    // The copied database file alone holds "alpha" and "beta"; "gamma" exists just in the log.
    // Listing two terms in the first case would therefore be a wrong answer that looks right, so a
    // refusal is expected.
    const Case cases[] = {
        {"a read-only folder refuses rather than hide the log's rows", 0555, false, {}},
        {"a writable folder reads the log", 0777, false, {"alpha", "beta", "gamma"}},
        {"an empty log holds nothing to hide", 0555, true, {"alpha", "beta"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copy, because reading the log in a writable folder may change the
        // files next to it.
        const std::filesystem::path folderCase = dir / ("case-" + std::to_string(&c - cases));
        std::filesystem::create_directories(folderCase);
        for (const char* name : {"keywords.sqlite", "keywords.sqlite-wal"})
            std::filesystem::copy_file(copy / name, folderCase / name);
        // Emptying the log throws "gamma" away for good, so the two remaining terms are the full
        // answer and no refusal is due.
        if (c.emptyLog) std::filesystem::resize_file(folderCase / "keywords.sqlite-wal", 0);
        ::chmod((folderCase / "keywords.sqlite").c_str(), 0444);
        ::chmod((folderCase / "keywords.sqlite-wal").c_str(), 0444);
        ::chmod(folderCase.c_str(), c.folder);

        auto read = engine({"list", "123", "us"}, folderCase / "keywords.sqlite");
        if (c.terms.empty()) {
            EXPECT_EQ(read.out, waiting);
            continue;
        }
        // With exceptions turned off, text that is not JSON gives a value that is no object. The
        // check after it then fails with the program's output in the message.
        auto reply = nlohmann::json::parse(read.out, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << read.out << read.err;
        std::vector<std::string> terms;
        for (const auto& keyword : reply["terms"]) terms.push_back(keyword["term"]);
        EXPECT_EQ(terms, c.terms) << read.out;
    }
}

TEST_F(UnwritableDatabase, RankWorkIsRefusedBeforeAnySearch) {
    make();
    sqliteShell(db, "INSERT INTO tracked VALUES ('123','us','gamma','2026-12-01','manual');");
    ::chmod(folder.c_str(), 0555);
    // The fake store runs in this process and records what it is asked. The engine finds it
    // through the endpoint variable.
    Fakes::FakeAppStore store;
    std::map<std::string, std::string> env{{"VT_STORE_ENDPOINT", store.endpoint()}};
    // These commands would fetch from the store and then save the result. "ratings" comes with and
    // without a country, since both forms must be refused.
    const std::vector<std::vector<std::string>> commands = {
        {"ranks", "123", "us"}, {"catchup"}, {"serp-fill", "123", "us"}, {"add-app", "ranks", "1234567", "--cc", "us"},
        {"ratings", "123", "us"}, {"ratings", "123"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        // The refusal has to come before the fetch; otherwise the searches would be spent on
        // results that can't be saved.
        EXPECT_EQ(engine(command, db, env).out, refusal("the data folder is read-only"));
    }

    // The tool server's refresh runs the same command.
    const std::filesystem::path home = dir / "home";
    // The tool server gets a home that it can write to, so the database folder stays the one
    // read-only place and the refusal can't come from its settings or state.
    std::filesystem::create_directories(home);
    ::chmod(home.c_str(), 0777);
    // merge() adds missing keys and leaves existing ones alone. The map still holds just the store
    // endpoint, as engine() changed its own copy, so all five paths are added.
    env.merge(std::map<std::string, std::string>{{"VT_DB", db.string()},
                                                 {"HOME", home.string()},
                                                 {"XDG_CONFIG_HOME", (home / "config").string()},
                                                 {"XDG_STATE_HOME", (home / "state").string()},
                                                 {"XDG_DATA_HOME", (home / "data").string()}});
    // Called directly because engine() would put --engine in front. The request is one line on
    // standard input, ended by a newline.
    auto served = TestKit::ostralynUnprivileged(
        {"--mcp"}, env,
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"refresh_ranks","arguments":{"app_id":"123"}}})"
        "\n");
    auto reply = nlohmann::json::parse(served.out, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << served.out << served.err;
    // The refusal arrives as a tool result marked as an error, with the reason in its text, and
    // not as a protocol error.
    EXPECT_EQ(reply["result"]["isError"], true) << served.out;
    EXPECT_NE(reply["result"]["content"][0]["text"].get<std::string>().find("read-only"), std::string::npos)
        << served.out;
    // Checked once at the end, so it covers the six commands as well as the tool call: not one
    // request may have reached the store.
    EXPECT_TRUE(store.requests().empty());
}

}  // namespace
