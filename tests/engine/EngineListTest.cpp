#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "BoardReference.h"
#include "engine/EngineBoard.h"
#include "engine/EngineJson.h"
#include "engine/EngineValues.h"
#include "support/TestKit.h"

using Engine::Value;

namespace {

const Value& row(const Value& reply, const std::string& term) {
    for (const auto& entry : reply["terms"])
        if (entry["term"] == term) return entry;
    static const Value none;
    ADD_FAILURE() << "no row for " << term;
    return none;
}

TEST(List, BoardRows) {
    TestKit::TempDatabase temp;
    std::string seed = R"(
        INSERT INTO tracked VALUES ('1','us','daily','d','manual'), ('1','us','never','d','astro'),
          ('1','us','missed','d',NULL), ('1','us','sparse','d','manual'), ('1','us','exact','d','manual');
        INSERT INTO ranks VALUES ('{day:-3}','1','us','sparse',4,10), ('{day:-9}','1','us','sparse',8,10),
          ('{day:-3}','1','us','exact',1,10), ('{day:-7}','1','us','exact',2,10), ('{day:-9}','1','us','exact',3,10),
          ('{day:-2}','1','us','missed',5,10), ('{day:0}','1','us','missed',NULL,10),
          ('{day:0}','2','us','never',1,10), ('{day:0}','1','de','never',1,10);
        INSERT INTO serp VALUES ('{day:-1}','us','daily','not json',52.3),
          ('{day:-5}','us','daily','[{"name":"Old Leader"}]',12.0),
          ('{day:-30}','us','sparse','[{"name":"Lead App"},{"name":"Second"}]',52.3),
          ('{day:0}','de','sparse','[{"name":"German"}]',99.0);
        INSERT INTO meta VALUES ('1','us','sparse',37,'a note'), ('1','us','exact',NULL,NULL);
        INSERT INTO tags VALUES ('1','us','daily','b'), ('1','us','daily','a'), ('1','de','daily','c');
        INSERT INTO console_pop VALUES ('{day:-2}','us','daily',42,'console');
    )";
    for (int i = 0; i < 40; ++i)
        seed += "INSERT INTO ranks VALUES ('{day:" + std::to_string(-i) + "}','1','us','daily'," + std::to_string(i + 1) +
                ",10);";
    temp.seed(seed);
    auto db = temp.open();
    Value reply = Engine::list(*db, "1", "us");

    std::vector<std::string> order;
    for (const auto& entry : reply["terms"]) order.push_back(entry["term"]);
    EXPECT_EQ(order, (std::vector<std::string>{"daily", "exact", "missed", "never", "sparse"}));
    EXPECT_EQ(reply["popularity_month"], Engine::day(-2));
    EXPECT_EQ(reply["stale"], (Value{{"age_days", 0}, {"is_stale", false}, {"newest_rank_day", Engine::day(0)}}));

    // Forty daily checks: the 30 newest, oldest first, ending with today.
    const Value& daily = row(reply, "daily");
    ASSERT_EQ(daily["history"].size(), 30u);
    EXPECT_EQ(daily["history"][0], (Value{{"day", Engine::day(-29)}, {"rank", 30}}));
    EXPECT_EQ(daily["history"][29], (Value{{"day", Engine::day(0)}, {"rank", 1}}));
    EXPECT_EQ(daily["rank"], 1);
    EXPECT_EQ(daily["rank_day"], Engine::day(0));
    EXPECT_EQ(daily["rank_7d"], 8);
    // The newest page's top is not JSON: no leader, and the older page does not fill in.
    EXPECT_EQ(daily["leader"], nullptr);
    EXPECT_EQ(daily["difficulty"], 52.3);
    EXPECT_EQ(daily["tags"], (Value{"a", "b"}));
    EXPECT_EQ(daily["popularity"]["pop100"], 42);

    struct Case {
        const char* term;
        Value rank, rankDay, rank7d, difficulty, model, leader, note, source;
    } cases[] = {
        {"never", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "astro"},
        {"missed", nullptr, Engine::day(0), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"sparse", 4, Engine::day(-3), 8, 37, 52.3, "Lead App", "a note", "manual"},
        {"exact", 1, Engine::day(-3), 2, nullptr, nullptr, nullptr, nullptr, "manual"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const Value& r = row(reply, c.term);
        EXPECT_EQ(r["rank"], c.rank);
        EXPECT_EQ(r["rank_day"], c.rankDay);
        EXPECT_EQ(r["rank_7d"], c.rank7d);
        EXPECT_EQ(r["difficulty"], c.difficulty);
        EXPECT_EQ(r["difficulty_model"], c.model);
        EXPECT_EQ(r["leader"], c.leader);
        EXPECT_EQ(r["note"], c.note);
        EXPECT_EQ(r["source"], c.source);
        EXPECT_EQ(r["tags"], Value::array());
        EXPECT_EQ(r.size(), 12u);
    }
    EXPECT_EQ(row(reply, "never")["history"], Value::array());
    EXPECT_EQ(row(reply, "missed")["history"].back(), (Value{{"day", Engine::day(0)}, {"rank", nullptr}}));
}

TEST(List, PopularityMonthAndAnEmptyBoard) {
    struct Case {
        const char* name;
        std::string seed;
        Value month;
    } cases[] = {
        {"console day wins over a newer report", "INSERT INTO console_pop VALUES ('2026-01-05','us','x',3,'console');"
                                                 "INSERT INTO popularity VALUES ('2026-02','us','g','x',1,1,1,1);",
         "2026-01-05"},
        {"report month without console days", "INSERT INTO popularity VALUES ('2026-02','us','g','x',1,1,1,1);"
                                              "INSERT INTO console_pop VALUES ('2026-03-01','de','x',3,'console');",
         "2026-02"},
        {"neither", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDatabase temp;
        temp.seed(c.seed);
        Value reply = Engine::list(*temp.open(), "9", "us");
        EXPECT_EQ(Engine::json(reply),
                  Engine::json(Value{{"app_id", "9"}, {"cc", "us"}, {"ok", true}, {"popularity_month", c.month},
                                     {"stale", {{"age_days", nullptr}, {"is_stale", true}, {"newest_rank_day", nullptr}}},
                                     {"terms", Value::array()}}));
    }
}

// A board with many shapes of history and result pages, built from a fixed seed.
std::string boardFixture(bool oddTerms) {
    std::mt19937 random(20260307);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string sql;
    for (int t = 0; t < 80; ++t) {
        std::string term = "term " + std::to_string(t) + (t % 7 == 0 ? " ü" : "");
        bool isTracked = t % 9 != 4;
        if (isTracked) sql += "INSERT INTO tracked VALUES ('1','us','" + term + "','d','manual');";
        int days = pick(50);
        for (int d = 0; d < days; ++d) {
            if (pick(5) == 0) continue;  // gaps
            std::string rank = pick(4) == 0 ? "NULL" : std::to_string(1 + pick(200));
            sql += "INSERT INTO ranks VALUES ('{day:" + std::to_string(-d - pick(2)) + "}','1','us','" + term + "'," + rank +
                   ",50) ON CONFLICT DO NOTHING;";
            if (pick(3) == 0) sql += "INSERT OR IGNORE INTO ranks VALUES ('{day:" + std::to_string(-d) + "}','1','de','" +
                                     term + "',3,50);";
            if (pick(3) == 0) sql += "INSERT OR IGNORE INTO ranks VALUES ('{day:" + std::to_string(-d) + "}','2','us','" +
                                     term + "',4,50);";
        }
        for (int w = 0; w < pick(6); ++w) {
            const char* tops[] = {"'[{\"name\":\"Leader\"}]'", "'not json'", "'[]'", "'[{\"name\":7}]'", "NULL",
                                  "'[{\"id\":1}]'"};
            std::string difficulty = pick(5) == 0 ? "NULL" : std::to_string(pick(1000) / 10.0);
            sql += "INSERT OR IGNORE INTO serp VALUES ('{day:" + std::to_string(-7 * w - pick(3)) + "}','" +
                   (pick(4) == 0 ? "de" : "us") + "','" + term + "'," + tops[pick(6)] + "," + difficulty + ");";
        }
        if (pick(3) == 0) sql += "INSERT INTO tags VALUES ('1','us','" + term + "','t" + std::to_string(pick(3)) + "');";
        if (pick(4) == 0) sql += "INSERT INTO meta VALUES ('1','us','" + term + "'," + (pick(2) ? "NULL" : "61") + ",'n');";
        if (pick(3) == 0) sql += "INSERT INTO console_pop VALUES ('{day:-1}','us','" + term + "'," + std::to_string(pick(80)) + ",'console');";
    }
    if (oddTerms) {
        // Rank rows without a text term all meet under the empty term.
        sql += "INSERT INTO tracked VALUES ('1','us','','d','manual');"
               "INSERT INTO ranks VALUES ('{day:0}','1','us',NULL,5,9), ('{day:-1}','1','us',X'6869',6,9),"
               " ('{day:-2}','1','us','',7,9);";
        // A keyword stored without a term, and ranks that are neither whole nor numbers.
        sql += "INSERT INTO tracked VALUES ('1','us',NULL,'d','manual');"
               "INSERT OR REPLACE INTO ranks VALUES ('{day:-3}','1','us','term 1',2.5,9), ('{day:-4}','1','us','term 1','n/a',9);";
    }
    // Tracked keywords that sort before and after every ranked term, never ranked.
    sql += "INSERT INTO tracked VALUES ('1','us','aaa','d','manual'), ('1','us','zzz','d','astro');";
    return sql;
}

// Both statement forms, the written text and the reply tree give the board that
// the plain statements give through the row layer.
TEST(List, EveryFormGivesTheRowLayerBoardByteForByte) {
    for (bool oddTerms : {false, true}) {
        SCOPED_TRACE(oddTerms ? "with rank rows whose term is not text" : "plain terms");
        TestKit::TempDatabase temp;
        temp.seed(boardFixture(oddTerms));
        auto db = temp.open();
        const std::string expected = BoardReference::text(*db, "1", "us", Engine::plainBoardStatements());
        EXPECT_GT(expected.size(), 20000u);
        EXPECT_EQ(Engine::listText(*db, "1", "us"), expected);
        EXPECT_EQ(Engine::listText(*db, "1", "us", Engine::plainBoardStatements()), expected);
        EXPECT_EQ(Engine::json(Engine::list(*db, "1", "us")), expected);
        EXPECT_EQ(Engine::json(Engine::list(*db, "1", "us", Engine::plainBoardStatements())), expected);
        // Another app shares the terms but not the points.
        EXPECT_EQ(Engine::listText(*db, "2", "us"), BoardReference::text(*db, "2", "us", Engine::plainBoardStatements()));

        // The command, in process and as the executable prints it.
        EXPECT_EQ(Engine::run({"list", "1", "US"}, db.get()), expected);
        EXPECT_EQ(Engine::run({"list", "1"}, db.get()), R"({"error":"IndexError: list index out of range","ok":false})");
        TestKit::Run run = TestKit::ostralyn({"--engine", "list", "1", "us", "--db", temp.path().string()});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected + "\n");
    }
}

// A keyword stored with invalid UTF-8 is met by its reply text, which a
// valid keyword's tags and pages may share: the board gives it what the
// plain assembly gives it.
TEST(List, AKeywordWithInvalidBytesMeetsTheRowsOfItsReplyText) {
    TestKit::TempDatabase temp;
    temp.seed(R"(
        INSERT INTO tracked VALUES ('1','us',CAST(X'636166FF' AS TEXT),'d','manual'), ('1','us','plain','d','manual');
        INSERT INTO tags VALUES ('1','us','caf' || char(65533),'shared'), ('1','us','plain','p');
        INSERT INTO ranks VALUES ('{day:0}','1','us',CAST(X'636166FF' AS TEXT),4,10), ('{day:0}','1','us','plain',2,10);
        INSERT INTO serp VALUES ('{day:0}','us','plain','[{"name":"Lead"}]',20);
    )");
    auto db = temp.open();
    const std::string expected = BoardReference::text(*db, "1", "us", Engine::plainBoardStatements());
    ASSERT_NE(expected.find("\"tags\":[\"shared\"],\"term\":\"caf\xEF\xBF\xBD\""), std::string::npos) << expected;
    EXPECT_EQ(Engine::listText(*db, "1", "us"), expected);
}

// What the executable prints for a small board, byte for byte: key order,
// number forms, escapes, the popularity object and ranks that are neither
// whole nor numbers, which are no ranks. Only the days move with today.
TEST(List, TheExecutablePrintsTheBoardsBytes) {
    TestKit::TempDatabase temp;
    temp.seed(R"(
        INSERT INTO tracked VALUES ('1','us','alpha','d','manual'), ('1','us','beta ü','d','astro'),
          ('1','us','gamma','d',NULL), ('2','us','alpha','d','manual');
        INSERT INTO ranks VALUES ('{day:-1}','1','us','alpha',3,50), ('{day:-8}','1','us','alpha',5,50),
          ('{day:-9}','1','us','alpha',2.5,50), ('{day:0}','1','us','beta ü',NULL,50),
          ('{day:-2}','1','us','gamma','n/a',50), ('{day:0}','2','us','alpha',1,50);
        INSERT INTO serp VALUES ('{day:-1}','us','alpha','[{"name":"Lead \"Q\""}]',41.5),
          ('{day:-3}','us','gamma','not json',7);
        INSERT INTO meta VALUES ('1','us','beta ü',12,'a "note"' || char(10) || char(9) || 'end');
        INSERT INTO tags VALUES ('1','us','alpha','b'), ('1','us','alpha','a'), ('1','us','gamma','c');
        INSERT INTO console_pop VALUES ('{day:-2}','us','alpha',42,'console');
        INSERT INTO popularity VALUES ('2025-11','us','Games','gamma',31,2,5,9), ('2025-12','us','Games','gamma',35,3,6,8);
    )");
    const std::string expected = TestKit::withDays(
        R"({"app_id":"1","cc":"us","ok":true,"popularity_month":"{day:-2}",)"
        R"("stale":{"age_days":0,"is_stale":false,"newest_rank_day":"{day:0}"},"terms":[)"
        R"({"difficulty":41.5,"difficulty_model":41.5,"history":[{"day":"{day:-9}","rank":null},)"
        R"({"day":"{day:-8}","rank":5},{"day":"{day:-1}","rank":3}],"leader":"Lead \"Q\"","note":null,)"
        R"("popularity":{"genres":null,"measured":true,"month":"{day:-2}","pop100":42,"pop5":null,"source":"console"},)"
        R"("rank":3,"rank_7d":5,"rank_day":"{day:-1}","source":"manual","tags":["a","b"],"term":"alpha"},)"
        R"({"difficulty":12,"difficulty_model":null,"history":[{"day":"{day:0}","rank":null}],"leader":null,)"
        R"("note":"a \"note\"\n\tend","popularity":null,"rank":null,"rank_7d":null,"rank_day":"{day:0}",)"
        R"("source":"astro","tags":[],"term":"beta ü"},)"
        R"({"difficulty":7.0,"difficulty_model":7.0,"history":[{"day":"{day:-2}","rank":null}],"leader":null,)"
        R"("note":null,"popularity":{"genres":"Games","measured":true,"month":"2025-12","pop100":35,"pop5":3,)"
        R"("source":"ads_api"},"rank":null,"rank_7d":null,"rank_day":"{day:-2}","source":null,"tags":["c"],)"
        R"("term":"gamma"}]})"
        "\n");
    TestKit::Run run = TestKit::ostralyn({"--engine", "list", "1", "us", "--db", temp.path().string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
}

// `count` keywords of an app, each with 30 daily ranks, a result page, a
// console popularity and a tag, so that every read of the board has rows.
std::string generatedBoard(const std::string& app, int count) {
    const std::string n = std::to_string(count);
    return "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM k WHERE n<" + n + ")\n"
           "INSERT INTO tracked SELECT '" + app + "','us','keyword " + app + " '||printf('%06d',n),'d','manual' FROM k;\n"
           "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM d WHERE n<29)\n"
           "INSERT INTO ranks SELECT date('now','-'||d.n||' days'),t.app_id,'us',t.term,1+abs(random()%200),50\n"
           "FROM tracked t, d WHERE t.app_id='" + app + "';\n"
           "INSERT OR IGNORE INTO serp SELECT date('now'),'us',term,'[{\"name\":\"Leader of '||term||'\"}]',42.5\n"
           "FROM tracked WHERE app_id='" + app + "';\n"
           "INSERT OR IGNORE INTO console_pop SELECT date('now'),'us',term,37,'console' FROM tracked WHERE app_id='" + app + "';\n"
           "INSERT INTO tags SELECT app_id,'us',term,'seed' FROM tracked WHERE app_id='" + app + "';\n";
}

// The peak resident size in KiB of the executable running `arguments`, its
// output discarded.
long peakKiB(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{TestKit::ostralynBin()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = TestKit::programEnvironment({});
    std::vector<char*> args = TestKit::execList(argv), envp = TestKit::execList(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        ADD_FAILURE() << "could not start " << args[0];
        return 0;
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return usage.ru_maxrss;
}

// The reply goes out as the rows are read: ten times the keywords grow the
// reply by megabytes but the process by little (SQLite's page cache fills up
// to its two megabytes on the larger board).
TEST(List, ThePrintedBoardDoesNotGrowTheProcessWithItsSize) {
    TestKit::TempDatabase temp;
    temp.seed(generatedBoard("1", 600) + generatedBoard("2", 6000));
    auto db = temp.open();
    const double small = static_cast<double>(Engine::listText(*db, "1", "us").size()) / 1024;
    const double large = static_cast<double>(Engine::listText(*db, "2", "us").size()) / 1024;
    ASSERT_GT(large - small, 6000.0);
    const std::string path = temp.path().string();
    const long smallKiB = peakKiB({"--engine", "list", "1", "us", "--db", path});
    const long largeKiB = peakKiB({"--engine", "list", "2", "us", "--db", path});
    EXPECT_LT(static_cast<double>(largeKiB - smallKiB), (large - small) / 3)
        << "peak " << smallKiB << " KiB for a " << small << " KiB reply, " << largeKiB << " KiB for " << large << " KiB";
}

// A stored value of a kind the board does not hold (bytes, a rank that is
// not a whole number, a difficulty too large for JSON, text where a number
// belongs) reads as none, wherever it falls on the board: the command
// answers the whole board.
TEST(List, StoredValuesOfTheWrongKindReadAsNone) {
    struct Case {
        const char* name;
        std::string seed;   // spoils keyword 000007 or, past the first piece of the reply, 000400
        const char* key;    // where in the spoiled keyword's row
        Value expected;
    } cases[] = {
        {"a blob rank", "INSERT OR REPLACE INTO ranks VALUES (date('now','+1 day'),'1','us','keyword 1 000007',X'0102',50);",
         "/rank", nullptr},
        {"a fractional rank far down the board",
         "INSERT OR REPLACE INTO ranks VALUES (date('now','+1 day'),'1','us','keyword 1 000400',2.5,50);", "/rank",
         nullptr},
        {"a blob day", "INSERT OR REPLACE INTO ranks VALUES (X'00','1','us','keyword 1 000007',3,50);", "/rank_day", ""},
        {"a blob difficulty", "UPDATE serp SET difficulty=X'01' WHERE term='keyword 1 000007';", "/difficulty_model",
         nullptr},
        {"an infinite difficulty", "UPDATE serp SET difficulty=1e999 WHERE term='keyword 1 000400';", "/difficulty",
         nullptr},
        {"a text difficulty of its own",
         "INSERT INTO meta VALUES ('1','us','keyword 1 000007','hard',NULL);", "/difficulty", 42.5},
        {"a blob difficulty of its own", "INSERT INTO meta VALUES ('1','us','keyword 1 000007',X'01',NULL);",
         "/difficulty", 42.5},
        {"a blob note", "INSERT INTO meta VALUES ('1','us','keyword 1 000007',NULL,X'6869');", "/note", nullptr},
        {"a blob source", "UPDATE tracked SET source=X'01' WHERE term='keyword 1 000007';", "/source", nullptr},
        {"a blob tag beside a tag", "INSERT INTO tags VALUES ('1','us','keyword 1 000007',X'01');", "/tags",
         Value{"seed"}},
        {"a leader named by a number", "UPDATE serp SET top='[{\"name\":7}]' WHERE term='keyword 1 000007';",
         "/leader", nullptr},
        {"a text popularity", "UPDATE console_pop SET pop='high' WHERE term='keyword 1 000007';",
         "/popularity/pop100", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDatabase temp;
        temp.seed(generatedBoard("1", 400) + c.seed);
        TestKit::Run run = TestKit::ostralyn({"--engine", "list", "1", "us", "--db", temp.path().string()});
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_GT(run.out.size(), 64u * 1024);
        Value reply = Value::parse(run.out);
        ASSERT_EQ(reply["terms"].size(), 400u);
        const std::string term = std::string("keyword 1 ") + (std::string(c.seed).find("000400") != std::string::npos
                                                                   ? "000400"
                                                                   : "000007");
        EXPECT_EQ(row(reply, term).at(Value::json_pointer(c.key)), c.expected);
        // Both statement forms read the spoiled cell alike, and as the plain assembly does.
        auto db = temp.open();
        const std::string reference = BoardReference::text(*db, "1", "us", Engine::plainBoardStatements());
        EXPECT_EQ(run.out, reference + "\n");
        EXPECT_EQ(Engine::listText(*db, "1", "us", Engine::plainBoardStatements()), reference);
    }
}

// The board waits in an unnamed temporary file until it is whole. Where that
// file cannot take it all (here a limit on file sizes, as a full disk would),
// the reply is that one failure, and the temporary folder is left as it was.
TEST(List, ABoardThatCannotBeStagedIsOneErrorLine) {
    TestKit::TempDatabase temp;
    temp.seed(generatedBoard("1", 400));
    TestKit::TempDir scratch;
    const std::map<std::string, std::string> env{{"TMPDIR", scratch.path().string()}};
    const std::string database = temp.path().string();
    // The limit binds only the engine: its standard output is a pipe to cat,
    // which writes the captured file without it.
    auto limited = [&](const char* blocks) {
        return TestKit::runProgram({"/bin/sh", "-c",
                                    std::string("trap '' XFSZ; (ulimit -f ") + blocks +
                                        "; exec \"$0\" \"$@\") | cat",
                                    TestKit::ostralynBin(), "--engine", "list", "1", "us", "--db", database},
                                   env, std::nullopt, TestKit::kChildBound);
    };
    TestKit::Run whole = limited("unlimited");
    EXPECT_EQ(whole.status, 0);
    ASSERT_GT(whole.out.size(), 256u * 1024);
    EXPECT_EQ(whole.out.rfind(R"({"app_id":"1","cc":"us","ok":true,)", 0), 0u);
    EXPECT_EQ(whole.out.substr(whole.out.size() - 3), "]}\n");
    EXPECT_EQ(Engine::Value::parse(whole.out)["terms"].size(), 400u);

    TestKit::Run cut = limited("200");
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.out, R"({"error":"OSError: cannot stage the reply: File too large","ok":false})" "\n");
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// The board's reply is written straight from SQLite's rows; a stop request
// still ends it as it ends every other command's statements.
TEST(List, AStopRequestEndsTheBoardCommand) {
    TestKit::TempDatabase temp;
    temp.seed(boardFixture(false));
    auto db = temp.open();
    std::stop_source stopped;
    stopped.request_stop();
    std::string reply = Engine::run({"list", "1", "us"}, db.get(), stopped.get_token());
    EXPECT_NE(reply.find("interrupted"), std::string::npos) << reply.substr(0, 200);
    EXPECT_NE(reply.find(R"("ok":false)"), std::string::npos);
    // The same database answers in full once the stopped command has gone.
    EXPECT_EQ(Engine::run({"list", "1", "us"}, db.get()), Engine::listText(*db, "1", "us"));
}

}  // namespace
