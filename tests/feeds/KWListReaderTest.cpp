// The board read straight from the rows against the reply's text decoded:
// over databases of every odd shape, both roads give the same record or the
// same failure, noted the same way.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>

#include <QPromise>

#include "engine/Engine.h"
#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"
#include "feeds/FeedRunner.h"
#include "feeds/FeedTestSupport.h"
#include "feeds/FixtureProducer.h"
#include "feeds/KWListReader.h"
#include "support/LockHolder.h"
#include "support/TestKit.h"

namespace KWListReaderTest {

// What a request came to, in a form that two roads can be compared by. A record comes with an
// empty kind, a failure with a kind and no record. Finished with neither means the request was
// cancelled or the reader had no answer.
struct Outcome {
    std::optional<KWList> record;
    std::string kind;  // "feed", "decode" or "other" for a failure
    std::string message;
    bool finished = false;
};

Outcome outcomeOf(QFuture<KWList> future) {
    Outcome outcome;
    try {
        // Rethrows a failure stored in the future, which is how the handlers below get to see it.
        future.waitForFinished();
        outcome.finished = true;
        // A cancelled future finishes without a result, and taking one from it would be invalid.
        if (future.resultCount() > 0) outcome.record = future.takeResult();
    } catch (const Feed::Failure& error) {
        outcome = {std::nullopt, "feed", error.what(), true};
    } catch (const FeedRecord::DecodeFailure& error) {
        outcome = {std::nullopt, "decode", error.what(), true};
    } catch (const std::exception& error) {
        outcome = {std::nullopt, "other", error.what(), true};
    }
    return outcome;
}

// One database read both ways: a runner over the engine's text, and one
// whose board reader answers "list" (its engine call must not be asked).
struct Roads {
    // The order of the members matters. The runners come last, so they are destroyed first, and
    // since a runner waits for its pool, no call can still be using the database, the counter or a
    // ring. The calls hold a pointer to this object, which the atomic member keeps from being
    // copied or moved.
    std::unique_ptr<EngineDatabase> db;
    std::atomic<int> textCalls{0};
    FeedErrors textRing, directRing;
    FeedRunner text, direct;

    explicit Roads(std::unique_ptr<EngineDatabase> database)
        : db(std::move(database)),
          text(FeedRunner::StoppableCall([this](const Engine::Command& args, std::stop_token stop) {
                   // This runner has no board reader, so its record comes from the engine's text
                   // by way of the decoder.
                   return Engine::run(args, db.get(), stop);
               }),
               std::make_shared<FixtureProducer>(), textRing),
          direct(FeedRunner::StoppableCall([this](const Engine::Command& args, std::stop_token stop) {
                     // Counts requests that fall back to the text road; a test that finds 0 knows
                     // that the board reader gave the answer.
                     ++textCalls;
                     return Engine::run(args, db.get(), stop);
                 }),
                 std::make_shared<FixtureProducer>(), directRing,
                 [this](const Engine::Command& args, std::stop_token stop) {
                     return KWListReader::read(args, db.get(), stop);
                 }) {}
};

std::string unlessEmpty(const std::string& text) { return text.empty() ? "a record" : text; }

// The ring's lines without their times, which differ between two runs.
std::vector<std::string> untimed(const FeedErrors& ring) {
    std::vector<std::string> lines = ring.lines();
    // Cuts at the first blank, so a line such as 23:59:59 engine list: message becomes engine
    // list: message with the blank still in front.
    for (auto& line : lines) line = line.substr(line.find(' '));
    return lines;
}

TEST(KWListReader, GivesWhatTheDecodedReplyGives) {
    struct Case {
        const char* name;
        std::string seed;
        const char* kind;     // nullptr: a record
        std::string message;  // the failure's text, or its beginning
    };
    std::string daily;  // forty checks: only the newest thirty are sent
    // The check made i days ago has rank i + 1, except that every sixth one, at i = 5, 11, 17 and
    // so on, has no rank.
    for (int i = 0; i < 40; ++i)
        daily += "INSERT INTO ranks VALUES ('{day:" + std::to_string(-i) + "}','1','us','daily'," +
                 (i % 6 == 5 ? std::string("NULL") : std::to_string(i + 1)) + ",10);";
    // Three keywords with different gaps: one has forty checks, one has no checks at all, and one
    // has a note and a result page that is not JSON. Popularity comes from two tables, with the
    // keyword noted present in both.
    const std::string plain =
        "INSERT INTO tracked VALUES ('1','us','daily','d','manual'), ('1','us','never','d','astro'),"
        "  ('1','us','noted','d',NULL);" +
        daily +
        "INSERT INTO serp VALUES ('{day:-1}','us','daily','[{\"name\":\"Leader\"}]',52.3),"
        "  ('{day:-2}','us','noted','not json',12);"
        "INSERT INTO meta VALUES ('1','us','noted',37,'a note'), ('1','us','never',NULL,NULL);"
        "INSERT INTO tags VALUES ('1','us','daily','b'), ('1','us','daily','a'), ('1','us','noted','c');"
        "INSERT INTO console_pop VALUES ('{day:-2}','us','daily',42,'console'), ('{day:-2}','us','noted',3,'console');"
        "INSERT INTO popularity VALUES ('2026-02','us','g','noted',40,2,1,1), ('2026-02','us','g','never',NULL,1,1,1);";
    // Each of these cases expects a record, however odd its cells are. Casting a blob to TEXT
    // stores its bytes unchecked, which is how text that is not valid UTF-8 gets into the rows.
    const Case cases[] = {
        {"no keywords", "", nullptr, ""},
        {"ranks, pages, tags, notes and popularity", plain, nullptr, ""},
        {"difficulty as a whole number and as a fraction",
         "INSERT INTO tracked VALUES ('1','us','a','d','m'), ('1','us','b','d','m');"
         "INSERT INTO meta VALUES ('1','us','a',40,NULL), ('1','us','b',40.25,NULL);",
         nullptr, ""},
        {"text that is valid only after repair",
         "INSERT INTO tracked VALUES ('1','us',CAST(X'6bff' AS TEXT),'d',CAST(X'c0af' AS TEXT));"
         "INSERT INTO ranks VALUES (CAST(X'32303236ed' AS TEXT),'1','us',CAST(X'6bff' AS TEXT),3,9);"
         "INSERT INTO meta VALUES ('1','us',CAST(X'6bff' AS TEXT),NULL,CAST(X'6eeda080' AS TEXT));"
         "INSERT INTO tags VALUES ('1','us',CAST(X'6bff' AS TEXT),CAST(X'74f8' AS TEXT));",
         nullptr, ""},
        {"an empty term shares the rows of terms that are not text",
         "INSERT INTO tracked VALUES ('1','us','','d','m'), ('1','us','b','d','m');"
         "INSERT INTO ranks VALUES ('{day:0}','1','us',NULL,5,9), ('{day:-1}','1','us',X'6869',6,9),"
         "  ('{day:-2}','1','us','',7,9), ('{day:0}','1','us','b',1,9);",
         nullptr, ""},
        // Stored values of the wrong kind read as none, never failing the board.
        {"a rank that is not whole, behind the newest",
         "INSERT INTO tracked VALUES ('1','us','a','d','m');"
         "INSERT INTO ranks VALUES ('{day:0}','1','us','a',3,9), ('{day:-1}','1','us','a',2.5,9);",
         nullptr, ""},
        {"the newest rank as text",
         "INSERT INTO tracked VALUES ('1','us','a','d','m');"
         "INSERT INTO ranks VALUES ('{day:0}','1','us','a','n/a',9);",
         nullptr, ""},
        {"difficulty as text", "INSERT INTO tracked VALUES ('1','us','a','d','m'), ('1','us','b','d','m');"
                               "INSERT INTO meta VALUES ('1','us','b','hard',NULL);",
         nullptr, ""},
        {"a keyword without a term", "INSERT INTO tracked VALUES ('1','us',NULL,'d','m');", nullptr, ""},
        {"a leader named by a number",
         "INSERT INTO tracked VALUES ('1','us','a','d','m');"
         "INSERT INTO serp VALUES ('{day:0}','us','a','[{\"name\":7}]',1.5);",
         nullptr, ""},
        {"popularity as text", "INSERT INTO tracked VALUES ('1','us','a','d','m');"
                               "INSERT INTO console_pop VALUES ('{day:0}','us','a','high','console');",
         nullptr, ""},
        {"a tag without text", "INSERT INTO tracked VALUES ('1','us','a','d','m');"
                               "INSERT INTO tags VALUES ('1','us','a',NULL), ('1','us','a',X'00'), ('1','us','a','t');",
         nullptr, ""},
        {"a rank day that is not text",
         "INSERT INTO tracked VALUES ('1','us','a','d','m');"
         "INSERT INTO ranks VALUES (NULL,'1','us','a',4,9), (X'01','1','us','a',5,9);",
         nullptr, ""},
        {"a blob among the ranks", "INSERT INTO tracked VALUES ('1','us','a','d','m');"
                                   "INSERT INTO ranks VALUES ('{day:0}','1','us','a',X'00',9);",
         nullptr, ""},
        {"a blob as a note", "INSERT INTO tracked VALUES ('1','us','a','d','m');"
                             "INSERT INTO meta VALUES ('1','us','a',NULL,X'01');",
         nullptr, ""},
        {"a difficulty out of range", "INSERT INTO tracked VALUES ('1','us','a','d','m');"
                                      "INSERT INTO serp VALUES ('{day:0}','us','a','[]',1e999);",
         nullptr, ""},
        {"a blob as the popularity month", "INSERT INTO popularity VALUES (X'02','us','g','a',1,1,1,1);", nullptr,
         ""},
        {"odd cells on several keywords",
         "INSERT INTO tracked VALUES ('1','us','a',NULL,'m'), ('1','us','z','d',X'05');"
         "INSERT INTO ranks VALUES ('{day:0}','1','us','a','n/a',9);"
         "INSERT INTO meta VALUES ('1','us','z',1e999,X'01');",
         nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDatabase temp;
        temp.seed(c.seed);
        Roads roads(temp.open());
        // The country is given in capitals while the rows hold us, so both roads have to fold it
        // in the same way.
        Outcome text = outcomeOf(roads.text.run<KWList>({"list", "1", "US"}, "kw_engine.py"));
        Outcome direct = outcomeOf(roads.direct.run<KWList>({"list", "1", "US"}, "kw_engine.py"));
        // Without this check the direct runner could fall back to the engine's text, and the
        // comparison would set the text road against itself.
        EXPECT_EQ(roads.textCalls.load(), 0);

        EXPECT_EQ(direct.kind, text.kind);
        EXPECT_EQ(direct.message, text.message);
        EXPECT_EQ(untimed(roads.directRing), untimed(roads.textRing));
        // Stops before the records are dereferenced if one road gave a record and the other did
        // not.
        ASSERT_EQ(direct.record.has_value(), text.record.has_value());
        if (text.record) {
            EXPECT_EQ(FeedRecord::encode(*direct.record), FeedRecord::encode(*text.record));
            EXPECT_TRUE(FeedRecord::equal(*direct.record, *text.record));
        }
        // The fixture shows what it is meant to show.
        EXPECT_EQ(text.kind, c.kind ? c.kind : "") << unlessEmpty(text.message);
        EXPECT_EQ(text.message.substr(0, c.message.size()), c.message);
    }
}

// A board of random shapes; with `odd`, now and then a cell of the wrong
// type or one the reply cannot hold.
// With `emptyTerm`, one keyword is stored empty, which makes the board one
// that is read whole.
std::string randomBoard(unsigned seed, bool odd, bool emptyTerm = true) {
    // The generator's sequence is fixed by its seed, so the board of a failing seed can be built
    // again.
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Swaps in the odd value about once in 150 calls. Without odd no number is drawn at all, so
    // the plain and the odd board of one seed differ in more than the odd cells.
    auto rare = [&](const char* value, const std::string& usual) { return odd && pick(150) == 0 ? value : usual; };
    std::string sql;
    for (int t = 0; t < 60; ++t) {
        // Every seventh term gets a letter outside ASCII, as in term 7 and term 14. Keyword 0 is
        // one of these too, unless it is stored empty.
        const std::string term =
            t == 0 && emptyTerm ? "" : "term " + std::to_string(t) + (t % 7 == 0 ? " \u00fc" : "");
        sql += "INSERT INTO tracked VALUES ('1','us','" + term + "','d'," + (pick(3) ? "'manual'" : "NULL") + ");";
        // The history reaches back between 0 and 44 days, and about a fifth of the days are
        // skipped, so boards have keywords without checks and histories with gaps.
        for (int d = 0, days = pick(45); d < days; ++d) {
            if (pick(5) == 0) continue;
            const std::string rank = pick(4) == 0 ? "NULL" : std::to_string(1 + pick(200));
            // The calls are nested, so an outer odd value wins over an inner one, and a cell ends
            // up with one of the three or with the usual rank.
            sql += "INSERT OR IGNORE INTO ranks VALUES ('{day:" + std::to_string(-d) + "}','1','us','" + term + "'," +
                   rare("'n/a'", rare("2.5", rare("X'00'", rank))) + ",50);";
        }
        if (pick(2))
            sql += "INSERT INTO serp VALUES ('{day:-" + std::to_string(pick(9)) + "}','us','" + term + "'," +
                   rare("'[{\"name\":7}]'", pick(3) ? "'[{\"name\":\"Leader\"}]'" : "'not json'") + "," +
                   rare("1e999", pick(5) ? std::to_string(pick(1000) / 10.0) : "NULL") + ");";
        if (pick(3) == 0) sql += "INSERT INTO tags VALUES ('1','us','" + term + "'," + rare("NULL", "'t'") + ");";
        if (pick(4) == 0)
            sql += "INSERT INTO meta VALUES ('1','us','" + term + "'," + rare("'hard'", pick(2) ? "NULL" : "61") + "," +
                   rare("X'01'", "'n'") + ");";
        if (pick(3) == 0)
            sql += "INSERT INTO console_pop VALUES ('{day:-1}','us','" + term + "'," + rare("'high'", std::to_string(pick(80))) +
                   ",'console');";
        if (pick(4) == 0) sql += "INSERT INTO popularity VALUES ('2026-02','us','g','" + term + "',40,2,1,1);";
    }
    return sql;
}

TEST(KWListReader, GivesWhatTheDecodedReplyGivesOnRandomBoards) {
    int records = 0;
    for (bool odd : {false, true})
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE((odd ? "odd cells, seed " : "seed ") + std::to_string(seed));
            TestKit::TempDatabase temp;
            temp.seed(randomBoard(seed, odd));
            Roads roads(temp.open());
            Outcome text = outcomeOf(roads.text.run<KWList>({"list", "1", "us"}, "kw_engine.py"));
            Outcome direct = outcomeOf(roads.direct.run<KWList>({"list", "1", "us"}, "kw_engine.py"));
            EXPECT_EQ(direct.kind, text.kind);
            EXPECT_EQ(direct.message, text.message);
            ASSERT_EQ(direct.record.has_value(), text.record.has_value());
            // An odd board may fail on both roads alike; the kind and message have been compared
            // by then, and no record is left to look at.
            if (!text.record) continue;
            ++records;
            EXPECT_EQ(FeedRecord::encode(*direct.record), FeedRecord::encode(*text.record));
            // The keyword with the empty term counts as well, so a board has 60 terms with or
            // without it.
            EXPECT_EQ(text.record->terms->size(), 60u);
        }
    EXPECT_GE(records, 6);  // every plain board, and the odd ones that decode
}

// Runs a reader without a runner and sends its record or exception through a promise, so that the
// overload above sorts it in the same way. A reader that returns nothing leaves the future
// finished with no result, which gives an outcome with neither record nor kind.
Outcome outcomeOf(const std::function<std::optional<KWList>()>& read) {
    QPromise<KWList> promise;
    promise.start();
    try {
        if (std::optional<KWList> list = read()) promise.addResult(std::move(*list));
    } catch (...) {
        promise.setException(std::current_exception());
    }
    // Has to come before the wait in the next call: the promise is still alive there, and an
    // unfinished one would keep that wait from ending.
    promise.finish();
    return outcomeOf(promise.future());
}

// Read in parts side by side, a board gives the record (or the failure, named
// at the same keyword) that the whole read gives, whatever part the odd
// cells fall in; a board that must be read whole is.
TEST(KWListReader, ABoardReadInPartsIsTheBoardReadWhole) {
    int split = 0;
    for (bool odd : {false, true})
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE((odd ? "odd cells, seed " : "seed ") + std::to_string(seed));
            TestKit::TempDatabase temp;
            // Seeds 3 and 6 store an empty keyword, on the plain and on the odd pass. That makes 4
            // of the 12 boards be read whole and leaves 8 to be split.
            temp.seed(randomBoard(seed, odd, seed % 3 == 0));
            auto db = temp.open();
            const Engine::Command list{"list", "1", "US"};
            // The whole read uses the connection opened here and is the reference for each number
            // of parts below.
            Outcome whole = outcomeOf([&] { return KWListReader::read(list, db.get()); });
            for (std::size_t parts : {2u, 3u, 7u}) {
                SCOPED_TRACE(std::to_string(parts) + " parts");
                Outcome inParts =
                    outcomeOf([&] { return KWListReader::readParts(list, temp.path(), parts, {}, 8); });
                EXPECT_EQ(inParts.kind, whole.kind);
                EXPECT_EQ(inParts.message, whole.message);
                ASSERT_EQ(inParts.record.has_value(), whole.record.has_value());
                if (whole.record) {
                    EXPECT_EQ(FeedRecord::encode(*inParts.record), FeedRecord::encode(*whole.record));
                }
            }
            std::vector<Engine::BoardPart> plan = Engine::boardParts(*db, "1", "us", 3, 8);
            // A plan with one part means that the board is read whole, so there are no borders to
            // check.
            if (plan.size() == 1) continue;
            ++split;
            // Three runs that meet end to end; the first, which also reads
            // the freshness, an eighth shorter than the others' share.
            ASSERT_EQ(plan.size(), 3u);
            // The first part has no lower bound and the last no upper one, so no keyword can fall
            // outside the plan at either end.
            EXPECT_FALSE(plan[0].range.from);
            EXPECT_EQ(plan[1].range.from, plan[0].range.to);
            EXPECT_EQ(plan[2].range.from, plan[1].range.to);
            EXPECT_FALSE(plan[2].range.to);
            // Sharing 60 keywords in the ratio 7 to 8 to 8 gives 18.3, 20.9 and 20.9, hence 18, 21
            // and 21. The later parts then start at 18 and at 18 + 21 = 39.
            EXPECT_EQ(plan[0].count, 18u);
            EXPECT_EQ(plan[1].first, 18u);
            EXPECT_EQ(plan[1].count, 21u);
            EXPECT_EQ(plan[2].first, 39u);
            EXPECT_EQ(plan[2].count, 21u);
        }
    EXPECT_EQ(split, 8);  // every board without an empty keyword
    // Other commands are not the board's; a board smaller than two parts is read whole.
    TestKit::TempDatabase temp;
    temp.seed(randomBoard(1, false, false));
    EXPECT_FALSE(KWListReader::readParts({"ratings", "1", "us"}, temp.path(), 2));
    // With 31 as the smallest part, two parts would need 62 keywords, and this board has 60.
    EXPECT_EQ(Engine::boardParts(*temp.open(), "1", "us", 4, 31).size(), 1u);
}

// Another process tracks two keywords in one transaction and drops both in
// the next, over and over. The pair falls in the first and the last part of
// the board, so parts read in transactions of their own would now and then
// see one of the two; every read sees both or neither.
TEST(KWListReader, ABoardReadInPartsIsOnePictureWhileAnotherProcessWrites) {
    TestKit::TempDatabase temp;
    temp.seed(randomBoard(2, false, false));
    // In the order of the board, aaa pair comes before the terms of the random board and zzz pair
    // after them, which puts the two at opposite ends.
    const char* pair = "('1','us','aaa pair','d','manual'),('1','us','zzz pair','d','manual')";
    {
        std::ofstream script(temp.path().parent_path() / "writer.sql");
        // Counting between the commits paces the writer without a sleep.
        const char* pause = "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                            "LIMIT 20000) SELECT x FROM c);\n";
        // The timeout makes the writer wait for a lock held by a reader instead of failing.
        // Turning synchronous off spares each commit the wait for the disk. The output setting
        // silences the counts, but the echo still reaches standard output because a shell command
        // runs as a process of its own.
        script << ".timeout 20000\n.output /dev/null\nPRAGMA synchronous=OFF;\n.shell echo locked\n";
        // Each round commits the pair together and removes it together, so no committed state
        // holds just one of the two.
        for (int i = 0; i < 1500; ++i)
            script << "BEGIN IMMEDIATE; INSERT INTO tracked VALUES " << pair << "; COMMIT;\n" << pause
                   << "BEGIN IMMEDIATE; DELETE FROM tracked WHERE term IN ('aaa pair','zzz pair'); COMMIT;\n"
                   << pause;
    }
    const Engine::Command list{"list", "1", "us"};
    int both = 0, neither = 0, one = 0;
    {
        // The writer is the sqlite3 command-line shell, so that program has to be installed where
        // this test runs.
        TestKit::LockHolder writer(
            {"sqlite3", temp.path().string(), ".read " + (temp.path().parent_path() / "writer.sql").string()});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Ends once both states have been seen 25 times, or after 20 seconds on a slow machine,
        // where the weaker checks at the end still apply.
        while ((both < 25 || neither < 25) && std::chrono::steady_clock::now() < deadline) {
            std::optional<KWList> board = KWListReader::readParts(list, temp.path(), 3, {}, 8);
            ASSERT_TRUE(board && board->terms);
            int seen = 0;
            // Adds 1 for each half of the pair, so 2 means both, 0 neither, and 1 a picture torn
            // between two transactions.
            for (const TrackedTerm& term : *board->terms) seen += term.term == "aaa pair" || term.term == "zzz pair";
            (seen == 2 ? both : seen == 0 ? neither : one)++;
            // The other 60 keywords must be there whichever state the read has met.
            EXPECT_EQ(board->terms->size(), 60u + seen);
        }
    }
    EXPECT_EQ(one, 0) << both << " reads saw the pair, " << neither << " neither";
    // The reads met the writer at work: both states were seen.
    EXPECT_GE(both, 1);
    EXPECT_GE(neither, 1);
}

// Odd cells in later parts read there as they read in the whole board: as
// no value, never as a failure of the board.
TEST(KWListReader, OddCellsInAnyPartReadAsTheWholeReadReadsThem) {
    // Replacing lets the odd cell win over a meta row that the random board may already hold for
    // the term.
    const char* hard = "INSERT OR REPLACE INTO meta VALUES ('1','us','%s','hard',NULL);";
    const char* blob = "INSERT OR REPLACE INTO meta VALUES ('1','us','%s',NULL,X'01');";
    auto cell = [](const char* form, const char* term) {
        std::string sql = form;
        // The form must contain the placeholder: when it is not found, the position is out of
        // range and replace throws.
        return sql.replace(sql.find("%s"), 2, term);
    };
    struct Case {
        const char* name;
        std::string seed;
        // Terms sort as text. After term 0 come eleven each that start with 1, 2 and 3, so term 4
        // stands at 1 + 33 = 34, inside the middle part of 18 to 38. The last of the 60, at 59, is
        // term 9.
        std::size_t index;  // the keyword whose meta the cell spoils
    } cases[] = {
        {"a text difficulty in the last part", cell(hard, "term 9"), 59},
        {"a blob note in the middle part", cell(blob, "term 4"), 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDatabase temp;
        temp.seed(randomBoard(2, false, false) + c.seed);
        auto db = temp.open();
        const Engine::Command list{"list", "1", "us"};
        // If the board were not split, both reads would be whole reads and the comparison would
        // show nothing.
        ASSERT_EQ(Engine::boardParts(*db, "1", "us", 3, 8).size(), 3u);
        Outcome whole = outcomeOf([&] { return KWListReader::read(list, db.get()); });
        Outcome inParts = outcomeOf([&] { return KWListReader::readParts(list, temp.path(), 3, {}, 8); });
        ASSERT_TRUE(whole.record) << whole.message;
        ASSERT_TRUE(inParts.record) << inParts.message;
        EXPECT_EQ(FeedRecord::encode(*inParts.record), FeedRecord::encode(*whole.record));
        const TrackedTerm& spoiled = whole.record->terms->at(c.index);
        // Holds in both cases: the first cell's row has no note, and in the second the note is a
        // blob.
        EXPECT_FALSE(spoiled.note);
        // The keyword's own difficulty, unreadable, leaves the result page's.
        EXPECT_EQ(spoiled.difficulty, spoiled.difficultyModel);
    }
}

// The plain board decodes to what the fixture holds, so the comparison
// above compares full records, not two empty ones.
TEST(KWListReader, ReadsEveryField) {
    TestKit::TempDatabase temp;
    std::string seed = "INSERT INTO tracked VALUES ('1','us','daily','d','manual'), ('1','us','other','d',NULL);"
                       "INSERT INTO serp VALUES ('{day:-1}','us','daily','[{\"name\":\"Leader\"}]',52.3);"
                       "INSERT INTO meta VALUES ('1','us','daily',37,'a note');"
                       "INSERT INTO tags VALUES ('1','us','daily','b'), ('1','us','daily','a');"
                       "INSERT INTO console_pop VALUES ('{day:-2}','us','daily',42,'console');";
    // Rank i + 1 for the check i days ago makes each expected value below easy to trace: today has
    // 1, a week ago 8, and 29 days ago 30.
    for (int i = 0; i < 40; ++i)
        seed += "INSERT INTO ranks VALUES ('{day:" + std::to_string(-i) + "}','1','us','daily'," + std::to_string(i + 1) +
                ",10);";
    temp.seed(seed);
    auto db = temp.open();
    std::optional<KWList> list = KWListReader::read({"list", "1", "us"}, db.get());
    ASSERT_TRUE(list && list->terms);
    ASSERT_EQ(list->terms->size(), 2u);
    const TrackedTerm& daily = list->terms->front();
    EXPECT_EQ(daily.term, "daily");
    EXPECT_EQ(daily.source, "manual");
    EXPECT_EQ(daily.rank, 1);
    EXPECT_EQ(daily.rank7d, 8);
    EXPECT_EQ(daily.rankDay, Engine::day(0));
    // Forty checks are stored and thirty are kept, oldest first, so the list begins 29 days ago
    // and the ten checks before that are gone.
    ASSERT_EQ(daily.history->size(), 30u);
    EXPECT_EQ(daily.history->front(), (RankPoint{Engine::day(-29), 30}));
    // Both sources have a number here: 37 from the keyword's own meta row wins, while 52.3 from
    // the result page stays visible as the model's.
    EXPECT_EQ(daily.difficulty, 37.0);
    EXPECT_EQ(daily.difficultyModel, 52.3);
    EXPECT_EQ(daily.leader, "Leader");
    EXPECT_EQ(daily.note, "a note");
    // The tags were stored as b and then a, so their order here comes from sorting.
    EXPECT_EQ(daily.tags, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(daily.popularity);
    EXPECT_EQ(daily.popularity->pop100, 42);
    // With console popularity alone on the board, the month field holds the day of that reading.
    EXPECT_EQ(list->popularityMonth, Engine::day(-2));
    ASSERT_TRUE(list->stale);
    EXPECT_EQ(list->stale->newestRankDay, Engine::day(0));
    const TrackedTerm& other = list->terms->back();
    // A keyword without rows has no rank and no popularity, and its NULL source reads as none.
    // History and tags, however, are lists that are present and empty, as the next two lines
    // check.
    EXPECT_FALSE(other.rank || other.source || other.popularity);
    EXPECT_EQ(other.history, std::vector<RankPoint>{});
    EXPECT_EQ(other.tags, std::vector<std::string>{});

    // Other commands are not the board's.
    EXPECT_FALSE(KWListReader::read({"ratings", "1", "us"}, db.get()));
    // An empty command is also passed over with no answer, unlike a list command that lacks its
    // country, which fails below.
    EXPECT_FALSE(KWListReader::read({}, db.get()));
    // Missing arguments fail as the engine's reply says.
    try {
        KWListReader::read({"list", "1"}, db.get());
        ADD_FAILURE() << "no failure";
    } catch (const Feed::Failure& error) {
        EXPECT_STREQ(error.what(), "IndexError: list index out of range");
    }
}

// A stop request ends the read; the runner drops it unnoted.
TEST(KWListReader, AStoppedReadIsACancellationNotAFailure) {
    TestKit::TempDatabase temp;
    // Fills in 200 keywords with 60 checks each, 12000 rank rows, so a read that ignored the stop
    // request would have a full board to return.
    temp.seed("WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM k WHERE n<199)\n"
              "INSERT INTO tracked SELECT '1', 'us', 'kw ' || n, 'd', 'm' FROM k;"
              "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM d WHERE n<59)\n"
              "INSERT INTO ranks SELECT date('now','-'||d.n||' days'), '1', 'us', t.term, 1 + d.n, 9 FROM d, tracked t;");
    Roads roads(temp.open());
    std::stop_source stop;
    // Asked for before the request starts, so the outcome does not depend on how fast the read is.
    stop.request_stop();
    Outcome outcome = outcomeOf(roads.direct.run<KWList>({"list", "1", "us"}, "kw_engine.py", stop.get_token()));
    // Finished with no record and no kind is how a cancellation looks; a failure would have set
    // the kind.
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.record);
    EXPECT_EQ(outcome.kind, "");
    EXPECT_TRUE(roads.directRing.lines().empty());
}

}  // namespace KWListReaderTest
