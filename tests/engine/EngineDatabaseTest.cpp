/*
 * Checks the SQLite layer beneath the engine: where the file lives, how opening creates or
 * upgrades the schema, how values are bound and read, and how failures, locks and stop requests
 * reach the caller. Opening is steered by user_version, so several tests set or keep that number
 * to choose what the next opening does. Tests that need a file or a second connection use a
 * temporary one, and others make do with an in-memory database. Settings that hold for the whole
 * process are tried in a child process, and changed environment variables are put back.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <optional>
#include <stop_token>

#include "engine/DatabaseFile.h"
#include "engine/EngineJson.h"
#include "support/TestKit.h"

using Engine::Value;
using TestKit::failureOf;
using TestKit::TempDatabase;
using TestKit::TempDir;

namespace {

TEST(EngineDatabase, NewFileGetsSchemaVersionTwoAndWriteAheadLog) {
    TempDatabase temp;
    auto db = temp.open();
    // The lists are exact: a new table must be added here, and the 12 in the next test raised with
    // it.
    EXPECT_EQ(temp.rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              (std::vector<std::string>{"added_apps", "ads_terms", "console_pop", "meta", "popularity", "ranks",
                                        "rating_apps", "ratings", "rivals", "serp", "tags", "tracked"}));
    // The filter on the name leaves out the indexes SQLite makes by itself for keys and unique
    // columns.
    EXPECT_EQ(temp.rows("SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"cpop_term", "pop_term", "ranks_term", "serp_term"}));
    EXPECT_EQ(db->scalar("PRAGMA user_version"), Value(2));
    EXPECT_EQ(db->scalar("PRAGMA journal_mode"), Value("wal"));
}

TEST(EngineDatabase, InMemoryHasSchemaButNoWriteAheadLog) {
    EngineDatabase db("", true);
    EXPECT_EQ(db.scalar("PRAGMA user_version"), Value(2));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE type='table'"), Value(12));
    // SQLite does not use a write-ahead log for an in-memory database; its journal stays in
    // memory, and that is the mode it reports.
    EXPECT_EQ(db.scalar("PRAGMA journal_mode"), Value("memory"));
}

TEST(EngineDatabase, VersionOneFileKeepsRowsAndGainsMissingTables) {
    TempDir dir;
    auto path = dir / "old.sqlite";
    {
        // The old file is built with SQLite directly, because opening it through EngineDatabase
        // would already bring it to version 2.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE tracked (app_id TEXT, cc TEXT, term TEXT, added TEXT, source TEXT, extra TEXT);"
                               "INSERT INTO tracked VALUES ('1','us','cat','2024-01-01','manual','x');"
                               "PRAGMA user_version=1;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    EngineDatabase db(path);
    EXPECT_EQ(db.scalar("PRAGMA user_version"), Value(2));
    // The tracked table is created with a sixth column, extra, that other tests do not fill.
    // Reading it back shows that the upgrade keeps an existing table and its rows instead of
    // building it anew.
    EXPECT_EQ(db.scalar("SELECT extra FROM tracked"), Value("x"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name IN ('serp', 'serp_term')"), Value(2));
}

TEST(EngineDatabase, VersionTwoFileIsNotRepaired) {
    TempDatabase temp;
    // This connection closes at the end of the statement. The file still says version 2, so the
    // next opening takes the schema as complete and does not put serp back.
    temp.open()->script("DROP TABLE serp");
    EXPECT_EQ(temp.open()->scalar("SELECT count(*) FROM sqlite_master WHERE name='serp'"), Value(0));
}

TEST(EngineDatabase, DefaultLocationFollowsEnvironment) {
    struct Case {
        const char* vtDb;
        const char* xdg;
        std::string expected;
    };
    // VT_DB wins and names the file itself, while XDG_DATA_HOME names a folder to which
    // Ostralyn/keywords.sqlite is added. An empty VT_DB counts as unset, and a relative
    // XDG_DATA_HOME is passed over for the home folder.
    const Case cases[] = {
        {"/tmp/x/k.sqlite", "/data", "/tmp/x/k.sqlite"},
        {"", "/data", "/data/Ostralyn/keywords.sqlite"},
        {nullptr, nullptr, std::string(std::getenv("HOME") ? std::getenv("HOME") : "/") + "/.local/share/Ostralyn/keywords.sqlite"},
        {nullptr, "relative/path", std::string(std::getenv("HOME") ? std::getenv("HOME") : "/") + "/.local/share/Ostralyn/keywords.sqlite"},
    };
    // Copied into strings before the loop, since a pointer from getenv may no longer be valid once
    // setenv or unsetenv has run.
    std::string savedDb = std::getenv("VT_DB") ? std::getenv("VT_DB") : "";
    std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        c.vtDb ? setenv("VT_DB", c.vtDb, 1) : unsetenv("VT_DB");
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(EngineDatabase::defaultURL().string(), c.expected);
    }
    savedDb.empty() ? unsetenv("VT_DB") : setenv("VT_DB", savedDb.c_str(), 1);
    savedXdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

// Without HOME the database still lands in the account's home, not at the root.
TEST(EngineDatabase, DefaultLocationWithoutHomeUsesTheAccount) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // The entry from getpwuid is storage that a later call may overwrite, so the path is copied
    // out before defaultURL runs.
    const std::string expected = std::string(entry->pw_dir) + "/.local/share/Ostralyn/keywords.sqlite";
    // The optional keeps unset apart from set to empty, so restore can put back either state
    // exactly.
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& value) {
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    };
    const auto home = saved("HOME"), db = saved("VT_DB"), xdg = saved("XDG_DATA_HOME");
    unsetenv("VT_DB");
    unsetenv("XDG_DATA_HOME");
    // The cast gives both entries the same type, without which the loop could not deduce one for
    // the braced list.
    for (const char* value : {"", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(value ? "empty" : "unset");
        value ? setenv("HOME", value, 1) : unsetenv("HOME");
        EXPECT_EQ(EngineDatabase::defaultURL().string(), expected);
    }
    restore("HOME", home);
    restore("VT_DB", db);
    restore("XDG_DATA_HOME", xdg);
}

TEST(EngineDatabase, OpeningCreatesMissingFolders) {
    TempDir dir;
    auto path = dir / "a" / "b" / "keywords.sqlite";
    EngineDatabase db(path);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(EngineDatabase, AReaderNeverCreatesNorChangesTheFile) {
    TempDir dir;
    // For a reader a missing file is a failure, and the folder must stay empty afterwards: not
    // even an empty database may be left behind.
    EXPECT_EQ(failureOf([&] { EngineDatabase::reader(dir / "missing.sqlite"); }),
              "OperationalError: unable to open database file");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    TempDatabase temp;
    temp.seed("INSERT INTO tracked VALUES ('1','us','cat','2024-01-01','manual')");
    auto reader = EngineDatabase::reader(temp.path());
    EXPECT_EQ(reader->scalar("SELECT term FROM tracked"), Value("cat"));
    // A caller turned away early by requireWritable and one whose statement is refused get the
    // same text, so both paths are compared with this one string.
    const std::string refused =
        "OperationalError: attempt to write a readonly database (the database was opened only to read it)";
    EXPECT_EQ(failureOf([&] { reader->requireWritable(); }), refused);
    EXPECT_EQ(failureOf([&] { reader->query("DELETE FROM tracked"); }), refused);
    EXPECT_EQ(temp.rows("SELECT term FROM tracked"), std::vector<std::string>{"cat"});
    // The text "(no failure)" is what failureOf gives when nothing is thrown: an ordinary
    // connection passes the check.
    EXPECT_EQ(failureOf([&] { temp.open()->requireWritable(); }), "(no failure)");
}

// The engine executable's connections skip SQLite's lock around each call;
// elsewhere a connection keeps it. Asked in a child process, so this one's
// connections stay as they were.
TEST(EngineDatabase, ConnectionsLeftOnOneThreadTakeNoLockOfTheirOwn) {
    TempDatabase temp;
    // SQLite returns a null mutex for a connection that does no locking of its own, so the pointer
    // tells which kind was opened.
    EXPECT_NE(sqlite3_db_mutex(temp.open()->handle()), nullptr);
    EXPECT_NE(sqlite3_db_mutex(EngineDatabase::reader(temp.path())->handle()), nullptr);
    // File, reader and in-memory connections must all follow the setting for the child to exit
    // with 0. Leaving through _Exit runs no destructors, so the child does not clean up its copies
    // of the parent's objects.
    EXPECT_EXIT(
        {
            EngineDatabase::connectionsStayOnOneThread();
            const bool unlocked = !sqlite3_db_mutex(temp.open()->handle()) &&
                                  !sqlite3_db_mutex(EngineDatabase::reader(temp.path())->handle()) &&
                                  !sqlite3_db_mutex(EngineDatabase("", true).handle());
            std::_Exit(unlocked ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A short command's first read takes memory for the pages it reads, not for
// twenty set aside first. Compared in a child process, which starts SQLite
// again for each setting.
TEST(EngineDatabase, APageCacheGrowingOnDemandSetsNothingAsideAtTheFirstRead) {
    TempDatabase temp;
    temp.seed("INSERT INTO tracked VALUES ('1','us','cat','d','manual')");
    // The default is measured first, because the setting stays once made. Twenty pages are 81920
    // bytes, and the saving must be at least fifteen of them, 61440 bytes, which leaves room for
    // the pages the read itself takes.
    EXPECT_EXIT(
        {
            auto firstRead = [&] {
                // SQLite accepts such a setting only while it is shut down. Each measurement
                // therefore starts it here and shuts it down at the end, leaving a gap in which
                // the setting can be changed.
                sqlite3_initialize();
                const sqlite3_int64 before = sqlite3_memory_used();
                sqlite3_int64 used = 0;
                {
                    // Memory is read while the connection is still open, since closing it gives
                    // the page cache back. The inner block then closes it before the shutdown,
                    // which needs every connection gone.
                    auto db = temp.open();
                    db->scalar("SELECT term FROM tracked");
                    used = sqlite3_memory_used() - before;
                }
                sqlite3_shutdown();
                return used;
            };
            sqlite3_shutdown();
            const sqlite3_int64 setAside = firstRead();
            EngineDatabase::pageCacheGrowsOnDemand();
            const sqlite3_int64 onDemand = firstRead();
            // Twenty pages of 4 KiB set aside, of which the read itself needs a few.
            std::_Exit(setAside - onDemand >= 15 * 4096 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DatabaseFile, ALinkIsFollowedToWhereSqliteWrites) {
    TempDir dir;
    // The temporary folder may itself lie behind a link, so the expected path is made canonical
    // before it is compared with a resolved one.
    const auto real = std::filesystem::canonical(dir.path()) / "real" / "keywords.sqlite";
    std::filesystem::create_directories(real.parent_path());
    TestKit::writeFile(real, "");
    std::filesystem::create_directories(dir / "links");
    std::filesystem::create_symlink(real, dir / "links" / "one");
    std::filesystem::create_symlink(dir / "links" / "one", dir / "links" / "two");
    std::filesystem::create_symlink(dir / "real", dir / "folder");
    std::filesystem::create_symlink(dir / "nowhere", dir / "links" / "dangling");
    struct Case {
        std::filesystem::path url, target;
    };
    // A link to a link and a link in the folder part both end at the real file. A link that leads
    // nowhere comes back as it was given, without a failure.
    const Case cases[] = {
        {real, real},
        {dir / "links" / "one", real},
        {dir / "links" / "two", real},
        {dir / "folder" / "keywords.sqlite", real},
        {dir / "links" / "dangling", dir / "links" / "dangling"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(DatabaseFile::target(c.url), c.target);
    }
}

TEST(EngineDatabase, BindsAndReadsEveryKind) {
    EngineDatabase db("", true);
    // The column has no declared type, so SQLite stores each value as it was bound. An INTEGER
    // column would turn 3.0 into 3, and the check for a float below would fail.
    db.script("CREATE TABLE t (v)");
    // The length is given because a string built from the literal alone would stop at the NUL and
    // hold only the a.
    std::string withNul("a\0b", 3);
    db.query("INSERT INTO t VALUES (?),(?),(?),(?),(?),(?)", {withNul, "é📸", 3.0, 3, true, nullptr});
    auto rows = db.query("SELECT v, typeof(v) FROM t ORDER BY rowid");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][0], Value(withNul));
    EXPECT_EQ(rows[0][0].get<std::string>().size(), 3u);
    EXPECT_EQ(rows[1][0], Value("é📸"));
    EXPECT_TRUE(rows[2][0].is_number_float());
    EXPECT_EQ(rows[2][1], Value("real"));
    EXPECT_TRUE(rows[3][0].is_number_integer());
    // SQLite has no boolean type, so true comes back as the integer 1.
    EXPECT_EQ(rows[4][0], Value(1));
    EXPECT_TRUE(rows[5][0].is_null());
    // A BLOB reads as null: no reply can hold bytes.
    EXPECT_TRUE(db.scalar("SELECT x'00ff'").is_null());
    EXPECT_TRUE(db.scalar("SELECT x''").is_null());
    EXPECT_EQ(Engine::json(Value{{"v", db.scalar("SELECT x'00ff'")}}), R"({"v":null})");
    // The byte ff is not valid UTF-8 and is replaced by the three bytes of U+FFFD. The literal is
    // split before b because b is a hex digit and would be read as part of the escape.
    EXPECT_EQ(db.scalar("SELECT CAST(x'61ff62' AS TEXT)"), Value("a\xEF\xBF\xBD" "b"));
    // No row at all reads as null, just like a stored NULL, so a caller of scalar cannot tell the
    // two apart.
    EXPECT_TRUE(db.scalar("SELECT 1 WHERE 0").is_null());
}

TEST(EngineDatabase, RowReaderHandsTypedCellsInPlace) {
    EngineDatabase db("", true);
    using Type = EngineDatabase::Cells::Type;
    // The size of -9007199254740993 is 2^53 + 1, which a double cannot hold: read as real it ends
    // in 992, while integer and value keep it exact. Text without leading digits gives 0 for both
    // numbers. Only value replaces invalid UTF-8 and turns a BLOB into null; text hands over the
    // stored bytes.
    struct Case {
        const char* sql;
        Type type;
        std::int64_t integer;
        double real;
        std::string text;  // the bytes as stored
        Value value;       // what query() gives
    } cases[] = {
        {"SELECT 42", Type::integer, 42, 42.0, "42", 42},
        {"SELECT -9007199254740993", Type::integer, -9007199254740993, -9007199254740992.0, "-9007199254740993",
         -9007199254740993},
        {"SELECT 2.5", Type::real, 2, 2.5, "2.5", 2.5},
        {"SELECT 'é📸'", Type::text, 0, 0.0, "é📸", "é📸"},
        {"SELECT CAST(x'61ff62' AS TEXT)", Type::text, 0, 0.0, "a\xff" "b", "a\xEF\xBF\xBD" "b"},
        {"SELECT x'00ff'", Type::blob, 0, 0.0, std::string("\0\xff", 2), nullptr},
        {"SELECT NULL", Type::null, 0, 0.0, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        int rows = 0;
        db.each(c.sql, {}, [&](const EngineDatabase::Cells& cells) {
            ++rows;
            EXPECT_EQ(cells.size(), 1);
            EXPECT_EQ(cells.type(0), c.type);
            // The value first: reading a BLOB as text turns its cell into text.
            EXPECT_EQ(cells.value(0), c.value);
            if (c.type != Type::blob) {
                EXPECT_EQ(cells.integer(0), c.integer);
                EXPECT_EQ(cells.real(0), c.real);
            }
            EXPECT_EQ(cells.text(0), c.text);
        });
        // Without this count, a callback that was never called would let the case pass with
        // nothing checked.
        EXPECT_EQ(rows, 1);
    }
    // Rows arrive in the statement's order with its bound values; a reader's failure ends the read.
    db.script("CREATE TABLE t (v); INSERT INTO t VALUES (1),(2),(3),(4);");
    std::vector<std::int64_t> seen;
    // Bound to 2, the query would give 4, 3 and 2. The throw comes at the second row, so 2 is
    // never read, and the failure reaches the caller of each with its text unchanged.
    EXPECT_EQ(failureOf([&] {
                  db.each("SELECT v FROM t WHERE v>=? ORDER BY v DESC", {2}, [&](const EngineDatabase::Cells& cells) {
                      seen.push_back(cells.integer(0));
                      if (seen.size() == 2) throw Engine::Failure("stop");
                  });
              }),
              "stop");
    EXPECT_EQ(seen, (std::vector<std::int64_t>{4, 3}));
    EXPECT_EQ(failureOf([&] { db.each("SELECT * FROM nowhere", {}, [](const EngineDatabase::Cells&) {}); }),
              "OperationalError: no such table: nowhere");
}

TEST(EngineDatabase, RefusesUnsupportedParametersAndReportsSqlErrors) {
    EngineDatabase db("", true);
    EXPECT_EQ(failureOf([&] { db.query("SELECT ?", {Value::array({1})}); }), "TypeError: unsupported SQLite parameter");
    EXPECT_EQ(failureOf([&] { db.query("SELECT * FROM nowhere"); }), "OperationalError: no such table: nowhere");
    // A script is not undone as a whole: the second CREATE fails but the first one stays, which is
    // why t can be counted below.
    EXPECT_EQ(failureOf([&] { db.script("CREATE TABLE t (a); CREATE TABLE t (a);"); }),
              "OperationalError: table t already exists");
    // The connection stays usable after a failure.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), Value(0));
}

TEST(EngineDatabase, FailedTransactionLeavesNoRowsAndReportsBodyError) {
    TempDatabase temp;
    auto db = temp.open();
    // Both modes run on one connection, so the second pass also shows that the first failure left
    // no transaction open.
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate);
        std::string message = failureOf([&] {
            db->transaction(immediate, [&] {
                db->query("INSERT INTO tracked VALUES ('1','us','cat','2024-01-01','manual')");
                db->query("INSERT INTO nowhere VALUES (1)");
            });
        });
        // The first insert was valid on its own and is gone all the same. The message is the one
        // from the body, not one from undoing it.
        EXPECT_EQ(message, "OperationalError: no such table: nowhere");
        EXPECT_EQ(db->scalar("SELECT count(*) FROM tracked"), Value(0));
    }
    // On success, transaction hands on what the body returns, and the row stays.
    int result = db->transaction(true, [&] {
        db->query("INSERT INTO tracked VALUES ('1','us','cat','2024-01-01','manual')");
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(temp.rows("SELECT term FROM tracked"), (std::vector<std::string>{"cat"}));
}

TEST(EngineDatabase, WriterMeetsHeldWriteLockAsLockedFailure) {
    TempDatabase temp;
    auto holder = temp.open();
    auto other = temp.open();
    sqlite3_busy_timeout(other->handle(), 0);  // fail at once instead of waiting out the timeout
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write, so the insert
    // from other is sure to meet it.
    holder->script("BEGIN IMMEDIATE");
    std::string message = failureOf([&] { other->query("INSERT INTO tracked VALUES ('1','us','a','d','s')"); });
    EXPECT_EQ(message, "OperationalError: database is locked");
    // Here the failure is rebuilt from its text alone, so locked must recognise the wording;
    // another OperationalError does not count as a lock.
    EXPECT_TRUE(Engine::locked(Engine::Failure(message)));
    EXPECT_FALSE(Engine::locked(Engine::Failure("OperationalError: no such table: x")));
    holder->script("ROLLBACK");
    other->query("INSERT INTO tracked VALUES ('1','us','a','d','s')");
    EXPECT_EQ(other->scalar("SELECT count(*) FROM tracked"), Value(1));
}

TEST(EngineDatabase, SecondOpenerWhileFirstMigratesAcceptsPresentSchema) {
    TempDatabase temp;
    temp.open();  // schema present
    // A version below 2 with the write lock held elsewhere: the opener must not wait or fail.
    auto holder = temp.open();
    // The lower version is written before the transaction begins. Inside it the change would be
    // uncommitted, and the opener would still read 2 and have no upgrade to attempt.
    holder->script("PRAGMA user_version=1");
    holder->script("BEGIN IMMEDIATE");
    auto opened = temp.open();
    EXPECT_EQ(opened->scalar("SELECT count(*) FROM tracked"), Value(0));
    holder->script("ROLLBACK");
}

}  // namespace

TEST(EngineDatabase, AStopRequestInterruptsStatementsOnlyWhileTheScopeLives) {
    // A million steps: far beyond the thousand between two looks at the token.
    const std::string longQuery =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) SELECT count(*) FROM n";
    EngineDatabase db("", true);
    std::stop_source stopped;
    // The stop is requested before any scope exists, so the interrupted case needs no second
    // thread and no timing.
    stopped.request_stop();
    struct Case {
        const char* name;
        std::stop_token token;
        bool interrupted;
    };
    const Case cases[] = {
        {"stop requested", stopped.get_token(), true},
        {"a live token", std::stop_source().get_token(), false},
        {"a token that can never stop", std::stop_token(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scope ends with each pass, so one token is detached before the next is tried. The
        // cases after the first also show that an interrupted connection can run the same query
        // again.
        DatabaseStop scope(db, c.token);
        std::string failure = TestKit::failureOf([&] { db.run(longQuery); });
        EXPECT_EQ(failure.find("interrupted") != std::string::npos, c.interrupted) << failure;
    }
    // The scope gone, the stopped token no longer reaches the database.
    EXPECT_EQ(db.run(longQuery).at(0).at(0), 1000000);
}
