/*
 * Checks which tracked keywords are due for a new rank check, and how that answer is read from the
 * database. A keyword's latest check, its last rank, its popularity and a weekday slot taken from
 * its checksum decide together. Tests that depend on the date set a fake clock before seeding, so
 * the seeded days and the engine's idea of today agree. The last test records the SQL that
 * dueTerms runs and inspects its query plans.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

#include "engine/EngineRanks.h"
#include "fakes/FakeClock.h"
#include "support/TestKit.h"

namespace {

// The weekday slots rest on these values, so a different checksum would move keywords to other
// days. "123456789" is the customary check input for CRC-32. The sum for "abc" is 891568578, which
// leaves 5 when divided by 7.
TEST(Schedule, Crc32IsTheZlibChecksum) {
    EXPECT_EQ(Engine::crc32(""), 0u);
    EXPECT_EQ(Engine::crc32("abc"), 0x352441C2u);
    EXPECT_EQ(Engine::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Engine::crc32("caf\xC3\xA9"), 0x98AD42B5u);  // the UTF-8 bytes of "café"
}

TEST(Schedule, DueTermsFollowTheRulesInOrder) {
    // Slots by CRC-32 mod 7: abc 5 (Saturday), collage 4 (Friday); the other
    // terms fall on Sunday to Wednesday, so their weekday never decides here.
    const std::string seed = R"(
        INSERT INTO tracked VALUES ('1','us','today','d','manual'), ('1','us','pop five','d','manual'),
          ('1','us','quiet','d','manual'), ('1','us','ranked','d','manual'), ('1','us','miss','d','manual'),
          ('1','us','fresh','d','manual'), ('1','us','photo','d','manual'), ('1','us','abc','d','manual'),
          ('1','us','collage','d','manual'), ('1','us','never','d','manual'), ('1','us','editor','d','manual'),
          ('2','us','elsewhere','d','manual');
        INSERT INTO ranks VALUES ('{day:0}','1','us','today',5,50), ('{day:-3}','1','us','pop five',NULL,50),
          ('{day:-3}','1','us','quiet',NULL,50), ('{day:-12}','1','us','ranked',7,50), ('{day:-1}','1','us','ranked',NULL,50),
          ('{day:-8}','1','us','miss',NULL,50), ('{day:-7}','1','us','fresh',NULL,50), ('{day:-6}','1','us','photo',NULL,50),
          ('{day:-3}','1','us','abc',NULL,50), ('{day:-3}','1','us','collage',NULL,50),
          ('{day:-15}','1','us','editor',3,50), ('{day:-3}','1','us','editor',NULL,50),
          ('{day:0}','1','de','never',1,50);
        INSERT INTO console_pop VALUES ('{day:0}','us','today',90,'console'), ('{day:0}','us','pop five',5,'console'),
          ('{day:0}','us','quiet',6,'console');
    )";
    struct Case {
        const char* name;
        // The two cases near midnight show that the local date decides. 23:05 UTC on Friday is
        // 00:05 on Saturday in Berlin, so abc is due and collage is not; the UTC weekday would
        // give the reverse.
        const char* instant;  // UTC; local time is Europe/Berlin (UTC+1 in March)
        std::vector<std::string> expected;
    } cases[] = {
        {"Saturday noon", "2026-03-07T11:00:00", {"abc", "fresh", "miss", "never", "quiet", "ranked"}},
        {"Friday noon", "2026-03-06T11:00:00", {"collage", "fresh", "miss", "never", "quiet", "ranked"}},
        {"Saturday 00:05 local", "2026-03-06T23:05:00", {"abc", "fresh", "miss", "never", "quiet", "ranked"}},
        {"Friday 23:55 local", "2026-03-06T22:55:00", {"collage", "fresh", "miss", "never", "quiet", "ranked"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock has to be in place before the seed, because the {day:N} marks are turned into
        // dates there. Each case gets its own clock and database, so no rows carry over.
        Fakes::FakeClock clock(TestKit::utc(c.instant));
        Clock::Scoped scoped(clock);
        TestKit::TempDatabase temp;
        temp.seed(seed);
        auto db = temp.open();
        EXPECT_EQ(Engine::dueTerms(*db, "1", "us"), c.expected);
    }
}

TEST(Schedule, NothingTrackedIsNothingDue) {
    TestKit::TempDatabase temp;
    temp.seed("INSERT INTO ranks VALUES ('{day:-9}','1','us','gone',NULL,5);");
    // Rank rows alone do not make a keyword due; the list starts from the tracked ones. The opened
    // database is a temporary that lives until the end of this whole expression.
    EXPECT_TRUE(Engine::dueTerms(*temp.open(), "1", "us").empty());
}

TEST(Schedule, KeywordsWithoutTextShareTheRankRowsWithoutText) {
    // The empty keyword takes its last day from rank rows whose term is empty,
    // missing or not text; a named keyword only from its own rows.
    struct Case {
        const char* name;
        std::string ranks;
        // A keyword left out was checked today. In the first two cases the row without a text term
        // counts for the empty keyword, while "named" has no rows and is due. In the third the
        // empty keyword is due through its rank 3 days ago, in the fourth because its last check
        // is 20 days old.
        std::vector<std::string> expected;
    } cases[] = {
        {"checked today under a missing term", "('{day:0}','1','us',NULL,NULL,5)", {"named"}},
        {"checked today under a byte string", "('{day:0}','1','us',X'6869',NULL,5)", {"named"}},
        {"ranked lately under a missing term", "('{day:-3}','1','us',NULL,4,5), ('{day:0}','1','us','named',NULL,5)",
         {""}},
        {"the named keyword checked today", "('{day:0}','1','us','named',NULL,5), ('{day:-20}','1','us','',NULL,5)",
         {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wednesday: neither keyword's weekday.
        Fakes::FakeClock clock(TestKit::utc("2026-03-04T11:00:00"));
        Clock::Scoped scoped(clock);
        TestKit::TempDatabase temp;
        temp.seed("INSERT INTO tracked VALUES ('1','us','','d','manual'), ('1','us','named','d','manual');"
                  "INSERT INTO ranks VALUES " + c.ranks + ";");
        EXPECT_EQ(Engine::dueTerms(*temp.open(), "1", "us"), c.expected);
    }
}

TEST(Schedule, NoStatementReadsEveryRankRowOfThePair) {
    TestKit::TempDatabase temp;
    std::string seed;
    for (int t = 0; t < 30; ++t) {
        std::string term = "term " + std::to_string(t);
        seed += "INSERT INTO tracked VALUES ('1','us','" + term + "','d','manual');";
        // The rows start yesterday, so no term counts as checked today. Every third row, beginning
        // with the newest, has no rank; the others have rank 7.
        for (int d = 0; d < 40; ++d)
            seed += "INSERT INTO ranks VALUES ('{day:-" + std::to_string(d + 1) + "}','1','us','" + term + "'," +
                    (d % 3 ? "7" : "NULL") + ",50);";
    }
    temp.seed(seed);
    auto db = temp.open();

    std::map<std::string, std::string> statements;  // as written -> with its values
    // SQLite takes a plain function pointer here, so the lambda cannot capture and the map travels
    // through the context argument.
    auto trace = [](unsigned, void* context, void* statement, void*) {
        auto* stmt = static_cast<sqlite3_stmt*>(statement);
        // The expanded text is null when SQLite cannot build it, and otherwise belongs to the
        // caller, who must release it with sqlite3_free. Emplace keeps the first values seen for
        // each statement, so a query run once per term is examined once.
        if (char* expanded = sqlite3_expanded_sql(stmt)) {
            static_cast<std::map<std::string, std::string>*>(context)->emplace(sqlite3_sql(stmt), expanded);
            sqlite3_free(expanded);
        }
        return 0;
    };
    sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, trace, &statements);
    // All 30 terms are due because each had rank 7 two days ago and no check today.
    EXPECT_EQ(Engine::dueTerms(*db, "1", "us").size(), 30u);
    // Tracing stops before the plans are read. Otherwise the EXPLAIN statements would be added to
    // the map while the loop below walks through it.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);

    int rankReads = 0;
    for (const auto& [text, expanded] : statements) {
        for (auto& row : db->query("EXPLAIN QUERY PLAN " + expanded)) {
            // The fourth column of a query plan row is its readable description.
            const std::string detail = row[3].get<std::string>();
            // A read of the rank rows shows up as one of the two indexes or as a scan of the
            // table, by its name or by the alias r.
            const bool onRanks = detail.find("ranks_term") != std::string::npos ||
                                 detail.find("autoindex_ranks") != std::string::npos ||
                                 detail.rfind("SCAN ranks", 0) == 0 || detail.rfind("SCAN r", 0) == 0;
            if (!onRanks) continue;
            ++rankReads;
            SCOPED_TRACE(text + "\n  -> " + detail);
            // A lookup by app, country and term reads one keyword's rows; less reads all of the pair's.
            EXPECT_EQ(detail.rfind("SEARCH", 0), 0u);
            EXPECT_NE(detail.find("ranks_term (app_id=? AND cc=? AND term=?"), std::string::npos);
        }
    }
    // Without this the test would pass with nothing checked if no plan line were recognised as a
    // read of ranks.
    EXPECT_GE(rankReads, 2);
}

}  // namespace
