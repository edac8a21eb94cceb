#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "support/BuildPaths.h"
#include "support/TestKit.h"

using TestKit::ostralyn;
using TestKit::TempDir;

namespace {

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
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out + "\n");
    }
}

TEST(EngineCommandMode, CreatesDatabaseWhereVtDbOrDbPoints) {
    TempDir dir;
    auto viaEnv = dir / "x" / "k.sqlite";
    auto run = ostralyn({"--engine", "added-apps"}, {{"VT_DB", viaEnv.string()}});
    EXPECT_EQ(run.out, "{\"apps\":[],\"ok\":true}\n");
    EXPECT_EQ(sqliteShell(viaEnv, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              "added_apps\nads_terms\nconsole_pop\nmeta\npopularity\nranks\nrating_apps\nratings\nrivals\nserp\ntags\ntracked\n");
    EXPECT_EQ(sqliteShell(viaEnv, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name"),
              "cpop_term\npop_term\nranks_term\nserp_term\n");
    EXPECT_EQ(sqliteShell(viaEnv, "PRAGMA user_version"), "2\n");
    EXPECT_EQ(sqliteShell(viaEnv, "PRAGMA journal_mode"), "wal\n");

    // --db wins over VT_DB, and "~" stands for the home folder.
    auto other = dir / "home" / "k.sqlite";
    std::filesystem::create_directories(dir / "home");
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
    EXPECT_EQ(ostralyn({"--engine", "track", "42", "us", "cat"}, env).out,
              "{\"error\":\"Add this app first. Ostralyn tracks keywords only for apps you've added.\",\"ok\":false}\n");
    sqliteShell(db, "INSERT INTO added_apps VALUES ('42','Snap',NULL,'us','2026-01-01'); "
                    "INSERT INTO rivals VALUES ('42','77'); INSERT INTO ratings VALUES ('2026-01-01','77','us',4.5,9);");
    EXPECT_EQ(ostralyn({"--engine", "track", "42", "US", "  Photo\tEditor ", "photo editor", "cat"}, env).out,
              "{\"added\":2,\"dropped\":0,\"ok\":true,\"tracked\":2}\n");
    EXPECT_EQ(ostralyn({"--engine", "track", "42", "gb", "cat"}, env).out,
              "{\"added\":1,\"dropped\":0,\"ok\":true,\"tracked\":1}\n");
    EXPECT_EQ(ostralyn({"--engine", "untrack", "42", "us", "CAT"}, env).out, "{\"ok\":true}\n");
    EXPECT_EQ(sqliteShell(db, "SELECT cc, term FROM tracked ORDER BY cc"), "gb|cat\nus|photo editor\n");
    EXPECT_EQ(ostralyn({"--engine", "remove-app", "42"}, env).out, "{\"app_id\":\"42\",\"keywords\":2,\"ok\":true}\n");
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
    TestKit::writeFile(dir / "mixed.json", R"([{"term":"dog","pop":1}, 5])");
    TestKit::writeFile(dir / "broken.json", R"([{"term":)");
    TestKit::writeFile(dir / "noterm.json", R"([{"term":"emu","pop":1},{"pop":2}])");

    EXPECT_EQ(ostralyn({"--engine", "put-pop", "US", (dir / "rows.json").string()}, env).out,
              "{\"ok\":true,\"refused\":0,\"stored\":1}\n");
    const std::string shape = "{\"error\":\"TypeError: popularity rows must be an array of objects\",\"ok\":false}\n";
    EXPECT_EQ(ostralyn({"--engine", "put-pop", "us", (dir / "object.json").string()}, env).out, shape);
    EXPECT_EQ(ostralyn({"--engine", "put-pop", "us", (dir / "mixed.json").string()}, env).out, shape);
    EXPECT_EQ(ostralyn({"--engine", "put-pop", "us", (dir / "noterm.json").string()}, env).out,
              "{\"error\":\"KeyError: 'term'\",\"ok\":false}\n");
    for (const char* name : {"broken.json", "missing.json"}) {
        SCOPED_TRACE(name);
        auto run = ostralyn({"--engine", "put-pop", "us", (dir / name).string()}, env);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("\"ok\":false"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(name), std::string::npos) << run.out;
    }
    EXPECT_EQ(sqliteShell(db, "SELECT cc, term, pop, source FROM console_pop"), "us|photo editor|42|console\n");
    EXPECT_EQ(ostralyn({"--engine", "pop", "x", "us", "photo editor"}, env).out,
              "{\"cc\":\"us\",\"need_pop\":[],\"ok\":true,\"popularity\":[{\"measured\":true,\"pop\":42,\"term\":\"photo editor\"}]}\n");
}

TEST(EngineCommandMode, PutPopRefusesWhatIsNoPopularityAndNeedPopStillAsks) {
    TempDir dir;
    TestKit::TempDatabase db;
    for (const char* term : {"good", "none", "null", "text", "negative", "object"})
        db.seed(std::string("INSERT INTO tracked VALUES ('1','us','") + term + "','d','manual');");
    std::map<std::string, std::string> env{{"VT_DB", db.path().string()}};
    TestKit::writeFile(dir / "rows.json", R"([{"term":"good","pop":57},{"term":"none"},{"term":"null","pop":null},)"
                                          R"({"term":"text","pop":"abc"},{"term":"negative","pop":-7},)"
                                          R"({"term":"object","pop":{"v":1}}])");
    auto run = ostralyn({"--engine", "put-pop", "us", (dir / "rows.json").string()}, env);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "{\"ok\":true,\"refusal\":\"row 4 (\\\"text\\\"): pop \\\"abc\\\" is not a whole number from 0 to "
              "100\",\"refused\":3,\"stored\":1}\n");
    EXPECT_EQ(sqliteShell(db.path(), "SELECT term, pop FROM console_pop"), "good|57\n");
    EXPECT_EQ(ostralyn({"--engine", "need-pop", "1", "us"}, env).out,
              "{\"app_id\":\"1\",\"cc\":\"us\",\"ok\":true,\"terms\":[\"negative\",\"none\",\"null\",\"object\","
              "\"text\"]}\n");
}

TEST(EngineCommandMode, ConcurrentWritersAllSucceedOrReportBusy) {
    TempDir dir;
    auto db = dir / "k.sqlite";
    std::map<std::string, std::string> env{{"VT_DB", db.string()}};
    // A fresh file: the processes also race to create the schema.
    std::string rows = "[";
    for (int i = 0; i < 3000; ++i) rows += std::string(i ? "," : "") + "{\"term\":\"t" + std::to_string(i) + "\",\"pop\":" + std::to_string(i % 90) + "}";
    rows += "]";
    TestKit::writeFile(dir / "rows.json", rows);

    constexpr int kWriters = 6;
    std::vector<TestKit::Run> runs(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] {
            runs[i] = i % 2 ? ostralyn({"--engine", "put-pop", "us", (dir / "rows.json").string()}, env)
                            : ostralyn({"--engine", "note", "1", "us", "term" + std::to_string(i), "text"}, env);
        });
    for (auto& t : threads) t.join();
    int succeeded = 0;
    for (const auto& run : runs) {
        EXPECT_EQ(run.status, 0);
        bool ok = run.out.find("\"ok\":true") != std::string::npos;
        bool busy = run.out.find("database is locked") != std::string::npos;
        EXPECT_TRUE(ok || busy) << run.out;
        succeeded += ok;
    }
    EXPECT_GT(succeeded, 0);
    // Every put-pop that ran stored the whole file: 3000 rows, never a part of it.
    EXPECT_EQ(sqliteShell(db, "SELECT count(*), count(DISTINCT term) FROM console_pop"), "3000|3000\n");
    EXPECT_EQ(sqliteShell(db, "PRAGMA integrity_check"), "ok\n");
}

// A database that this user may read but not change: the folder of another
// user, or a read-only copy. Root writes anywhere, so as root the engine runs
// as the unprivileged user "nobody".
TEST(EngineCommandMode, ADatabaseThatCannotBeWrittenIsReadReadOnly) {
    struct Case {
        const char* name;
        mode_t folder;
        mode_t file;
    };
    const Case cases[] = {
        {"another user's folder", 0555, 0444},
        {"a read-only copy in a writable folder", 0777, 0444},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto folder = dir / "data";
        const auto db = folder / "keywords.sqlite";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(ostralyn({"--engine", "added-apps"}, {{"VT_DB", db.string()}}).status, 0);
        sqliteShell(db, "INSERT INTO added_apps VALUES ('123','Lumen',NULL,'us','2026-12-01');"
                        "INSERT INTO tracked VALUES ('123','us','alpha','2026-12-01','manual');"
                        "INSERT INTO tracked VALUES ('123','us','beta','2026-12-01','manual');");
        ASSERT_EQ(sqliteShell(db, "SELECT count(*) FROM tracked"), "2\n");
        ASSERT_FALSE(std::filesystem::exists(folder / "keywords.sqlite-wal"));  // the last writer cleaned up
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(db.c_str(), c.file);
        ::chmod(folder.c_str(), c.folder);

        auto engine = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), "--engine");
            if (::geteuid() != 0) return ostralyn(arguments, {{"VT_DB", db.string()}});
            std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                          TestKit::ostralynBin()};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            return TestKit::runProgram(argv, {{"VT_DB", db.string()}, {"HOME", dir.path().string()}}, std::nullopt,
                                       std::chrono::seconds(30));
        };
        auto read = engine({"list", "123", "us"});
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_NE(read.out.find(R"("ok":true)"), std::string::npos) << read.out;
        EXPECT_NE(read.out.find(R"("term":"alpha")"), std::string::npos) << read.out;
        EXPECT_NE(read.out.find(R"("term":"beta")"), std::string::npos) << read.out;

        auto write = engine({"track", "123", "us", "gamma"});
        EXPECT_EQ(write.out, "{\"error\":\"OperationalError: attempt to write a readonly database\",\"ok\":false}\n");

        ::chmod(folder.c_str(), 0755);
        ::chmod(db.c_str(), 0644);
        EXPECT_EQ(sqliteShell(db, "SELECT term FROM tracked ORDER BY term"), "alpha\nbeta\n");
    }
}

}  // namespace
