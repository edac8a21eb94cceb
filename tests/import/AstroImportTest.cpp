/*
 * Runs the importer in process against Astro databases built from models and checks the rows, the
 * summary and the files it leaves. The fixture keeps the source, the work folder and the icons in
 * one temporary folder and the keyword database apart, so a test can write a source once and
 * import it again. The tests follow an import from the private copy through reading and merging to
 * clean-up, including what is kept from earlier data and what a failure must leave unchanged.
 * Expected days depend on the pinned time zone, and rows without a date of their own are expected
 * under today's.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>

#include "engine/EngineJson.h"
#include "engine/EngineValues.h"
#include "import/AstroImport.h"
#include "import/AstroModels.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;
using AstroFixture::Model;
using AstroImport::Summary;

class AstroImportRun : public ::testing::Test {
protected:
    void SetUp() override { AstroModels::pinTimeZone(); }

    fs::path astro() const { return dir / "Model.sqlite"; }
    fs::path work() const { return dir / "work"; }
    fs::path icons() const { return dir / "icons"; }

    // Imports whatever file is at the source path, so calling it again repeats the import over the
    // same data. Each call opens a new connection to the shared keyword database, and progress is
    // collected only when a list is given.
    Summary run(std::vector<std::string>* progress = nullptr, bool withIcons = true) {
        auto db = keywords.open();
        return AstroImport::run(astro(), *db, work(), withIcons ? std::optional<fs::path>(icons()) : std::nullopt,
                                [&](const std::string& text) {
                                    if (progress) progress->push_back(text);
                                });
    }
    // Writes the model first and then runs; a test of repeated imports calls this once and run
    // afterwards.
    Summary import(const Model& model, std::vector<std::string>* progress = nullptr) {
        AstroFixture::write(astro(), model);
        return run(progress);
    }
    std::vector<std::string> rows(const std::string& sql) const { return keywords.rows(sql); }
    // Reads the database's content through a connection of its own, so comparing two dumps shows
    // what an import has changed on disk.
    std::vector<std::string> dump() const { return AstroModels::dump(*keywords.open()); }
    // The run's working folders still in the work folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        // With an error code the iterator does not throw when the work folder is missing; it
        // equals the end, and the list stays empty.
        std::error_code ignored;
        for (auto& entry : fs::directory_iterator(work(), ignored)) names.push_back(entry.path().filename());
        return names;
    }

    TestKit::TempDir dir;
    TestKit::TempDatabase keywords;
};

TEST_F(AstroImportRun, ImportsEveryKindOfRowOfARichDatabase) {
    std::vector<std::string> progress;
    Summary summary = import(AstroModels::richModel(), &progress);

    // Fields not set here keep their default and are compared as well. Rank days are distinct days
    // while rank rows are stored rows: 9 March has a rank for two keywords, so five days give six
    // rows. Rating days count per app, so 9 March counts twice among the three.
    Summary expected;
    expected.apps = 3;
    expected.appsNew = 3;
    expected.keywords = 6;
    expected.countries = 3;
    expected.popularity = 4;
    expected.rankDays = 5;
    expected.rankRows = 6;
    expected.tags = 2;
    expected.ratingDays = 3;
    expected.astroApps = 4;
    expected.astroKeywords = 6;
    expected.skippedApps = 6;
    expected.firstApp = "1234567890";
    expected.firstCountry = "de";
    EXPECT_EQ(summary, expected);
    EXPECT_EQ(progress, (std::vector<std::string>{"Copying Astro's database…", "Reading apps and keywords…",
                                                  "Importing 3 apps and 6 keywords…", "Importing rank history…"}));

    const std::string today = Engine::day(0);
    const std::string photoIcon = (icons() / "astro-1234567890.png").string();
    const std::string collageIcon = (icons() / "astro-987654321.png").string();
    // App 4242 has no keywords in the tracked rows below, yet it is added, with no name or icon
    // and with "us" as its country.
    EXPECT_EQ(rows("SELECT app_id, name, icon, cc, added FROM added_apps ORDER BY app_id"),
              (std::vector<std::string>{"1234567890|Photo Lab Old|" + photoIcon + "|de|" + today,
                                        "4242|null|null|us|" + today,
                                        "987654321|Collage Maker|" + collageIcon + "|gb|" + today}));
    EXPECT_EQ(rows("SELECT * FROM rating_apps ORDER BY app_id"),
              (std::vector<std::string>{"1234567890|Photo Lab Old|" + today, "4242|null|" + today,
                                        "987654321|Collage Maker|" + today}));
    EXPECT_EQ(rows("SELECT app_id, cc, term, added, source FROM tracked ORDER BY 1, 2, 3"),
              (std::vector<std::string>{
                  "1234567890|de|fotobearbeitung|" + today + "|astro", "1234567890|de|kollage|" + today + "|astro",
                  "1234567890|us|collage|" + today + "|astro", "1234567890|us|photo editor|" + today + "|astro",
                  "987654321|gb|collage maker|" + today + "|astro", "987654321|us|photo editor|" + today + "|astro"}));
    // A popularity value is stored under the keyword's last update, or under today when there is
    // none, which is why two rows carry today's date and two carry days in March 2024.
    EXPECT_EQ(rows("SELECT * FROM console_pop ORDER BY cc, term"),
              (std::vector<std::string>{"" + today + "|de|kollage|30|astro", "2024-03-07|gb|collage maker|20|astro",
                                        "" + today + "|us|collage|55|astro", "2024-03-05|us|photo editor|40|astro"}));
    // The filter leaves out keywords that have neither a difficulty nor a note, since a meta row
    // may exist without either.
    EXPECT_EQ(rows("SELECT * FROM meta WHERE astro_difficulty IS NOT NULL OR note IS NOT NULL ORDER BY 1, 2, 3"),
              (std::vector<std::string>{"1234567890|us|collage|null|Brand term", "1234567890|us|photo editor|30|null",
                                        "987654321|gb|collage maker|12|null"}));
    EXPECT_EQ(rows("SELECT * FROM tags ORDER BY 1, 2, 3"),
              (std::vector<std::string>{"1234567890|us|photo editor|Brand", "987654321|gb|collage maker|Competitor"}));
    // Astro's measurements fill only the rank; the column for the number of results stays null.
    // Days on which the keyword was not ranked are stored too, with a null rank.
    EXPECT_EQ(rows("SELECT day, app_id, cc, term, rank, results FROM ranks ORDER BY term, day"),
              (std::vector<std::string>{"2024-03-09|1234567890|us|collage|null|null",
                                        "2024-03-11|1234567890|us|collage|null|null",
                                        "2024-03-12|1234567890|us|collage|999|null",
                                        "2024-03-13|1234567890|us|collage|null|null",
                                        "2024-03-09|1234567890|us|photo editor|5|null",
                                        "2024-03-10|1234567890|us|photo editor|7|null"}));
    EXPECT_EQ(rows("SELECT * FROM ratings ORDER BY app_id, day"),
              (std::vector<std::string>{"2024-03-09|1234567890|us|4.6|101", "2024-03-10|1234567890|us|4.4|102",
                                        "2024-03-09|987654321|gb|3.0|7"}));

    // Both icons are fresh PNGs: one from plain PNG data, one from an archived TIFF.
    EXPECT_EQ(AstroFixture::pngSize(TestKit::readFile(photoIcon)), "16x16");
    EXPECT_EQ(AstroFixture::pngSize(TestKit::readFile(collageIcon)), "8x8");
    EXPECT_TRUE(leftovers().empty());
}

// Calls run the second time so that the source file stays exactly as it was. The whole dump must
// match, which also shows that no existing row was rewritten with other values.
TEST_F(AstroImportRun, SecondRunAddsNothingNew) {
    Summary first = import(AstroModels::richModel());
    auto before = dump();
    Summary again = run();

    EXPECT_EQ(again.apps, 3);
    EXPECT_EQ(again.appsNew, 0);
    EXPECT_EQ(again.keywords, 0);
    EXPECT_EQ(again.keywordsExisting, 6);
    // These fields count rows newly stored, so one sum of zero covers the four of them.
    EXPECT_EQ(again.popularity + again.tags + again.rankRows + again.ratingDays, 0);
    // Rank days, unlike rank rows, count the days found in the source, so the number does not fall
    // when nothing new is written.
    EXPECT_EQ(again.rankDays, first.rankDays);
    EXPECT_EQ(dump(), before);
}

TEST_F(AstroImportRun, WritesRanksInKeyOrderWithAPageCacheOfItsOwn) {
    // Keywords of two apps over many days, numbered against the order of the table's key.
    Model model = AstroModels::richModel();
    for (int k = 0; k < 40; ++k) {
        const std::int64_t pk = 100 + k;
        // The first added keyword has key 100 and the text "word 39", the last has key 139 and
        // "word 0". Reading the source by primary key would therefore insert the ranks in the
        // wrong order.
        model.keywords.push_back({pk, 1 + k % 2, "us", "word " + std::to_string(39 - k)});
        for (int d = 1; d <= 28; ++d) {
            std::string day = (d < 10 ? "2024-02-0" : "2024-02-") + std::to_string(d);
            model.points.push_back({pk, AstroFixture::date(day + "T10:00:00"), 3 + d});
        }
    }
    AstroFixture::write(astro(), model);
    auto db = keywords.open();
    // An unusual size makes it possible to recognise later that this exact value was restored.
    // SQLite reads a negative cache size as KiB, so this is 1234 KiB.
    db->script("PRAGMA cache_size=-1234; PRAGMA temp.cache_size=-1234;");
    std::vector<std::string> statements;
    // SQLite takes a plain function pointer, so the lambda captures nothing and receives the list
    // through the context argument. It records the text of each statement as it starts to run.
    auto trace = [](unsigned, void* context, void* statement, void*) {
        static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    };
    sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, trace, &statements);
    AstroImport::run(astro(), *db, work(), std::nullopt, [](const std::string&) {});
    // Tracing ends here so that the queries of the test itself are not added to the list.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);

    // Rows went in by (day, app, country, term): their row ids follow the key.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM ranks"), 6 + 40 * 28);
    // Numbers the rows once by row id and once by key and counts the positions that differ. The
    // table was empty before, so row ids show the order of insertion.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM (SELECT ROW_NUMBER() OVER (ORDER BY rowid) AS byId,\n"
                         "ROW_NUMBER() OVER (ORDER BY day, app_id, cc, term) AS byKey FROM ranks) WHERE byId<>byKey"),
              0);

    // While the ranks were written the cache was larger than the connection's own; after, it is put back.
    auto at = [&](const std::string& start, std::ptrdiff_t from) {
        auto found = std::find_if(statements.begin() + from, statements.end(),
                                  [&](const std::string& text) { return text.rfind(start, 0) == 0; });
        return found - statements.begin();
    };
    const std::string sizing = "PRAGMA main.cache_size=";
    // The second search for the sizing statement starts at the commit, so it cannot find the first
    // one again.
    const auto sized = at(sizing, 0), begin = at("BEGIN IMMEDIATE", 0), insert = at("INSERT OR IGNORE INTO ranks", 0),
               commit = at("COMMIT", insert), restored = at(sizing, commit);
    // The cache is enlarged before the transaction begins and put back after it commits. These
    // checks must stop the test, because the positions are used as indexes next.
    ASSERT_LT(sized, begin);
    ASSERT_LT(begin, insert);
    ASSERT_LT(restored, static_cast<std::ptrdiff_t>(statements.size()));
    // At most -8192 means a cache of at least 8 MiB while the rows are written.
    EXPECT_LE(std::stoll(statements[sized].substr(sizing.size())), -8192);
    EXPECT_EQ(statements[restored], sizing + "-1234");
    EXPECT_EQ(db->scalar("PRAGMA main.cache_size"), -1234);
    // Only the main database's cache is resized; the one for temporary tables keeps the
    // connection's value.
    EXPECT_EQ(db->scalar("PRAGMA temp.cache_size"), -1234);
}

TEST_F(AstroImportRun, KeepsWhatTheKeywordDatabaseAlreadyHolds) {
    // Each row collides with one from the rich model. The seeds leave some fields unset, so the
    // test can tell filling a gap from replacing a value that is already there.
    keywords.seed(
        "INSERT INTO added_apps VALUES ('1234567890', 'My Photo Lab', '', 'fr', '2020-01-01');"
        "INSERT INTO added_apps VALUES ('987654321', NULL, '/mine/icon.png', 'us', '2020-01-02');"
        "INSERT INTO rating_apps VALUES ('1234567890', 'Old name', '2020-01-01');"
        "INSERT INTO tracked VALUES ('1234567890', 'us', 'collage', '2020-01-01', 'manual');"
        "INSERT INTO meta VALUES ('1234567890', 'us', 'photo editor', 10, 'mine');"
        "INSERT INTO meta VALUES ('1234567890', 'us', 'collage', 5, NULL);"
        "INSERT INTO console_pop VALUES ('2024-03-05', 'us', 'photo editor', 77, 'console');"
        "INSERT INTO ranks VALUES ('2024-03-09', '1234567890', 'us', 'photo editor', 2, 50);");
    Summary summary = import(AstroModels::richModel());

    const std::string today = Engine::day(0);
    // Of three apps only 4242 is new, and of six keywords "collage" is already tracked. One
    // popularity value and one rank are already stored, which leaves 3 of 4 and 5 of 6 to write,
    // while the number of rank days stays 5.
    EXPECT_EQ(summary.appsNew, 1);
    EXPECT_EQ(summary.keywords, 5);
    EXPECT_EQ(summary.keywordsExisting, 1);
    EXPECT_EQ(summary.popularity, 3);
    EXPECT_EQ(summary.rankRows, 5);
    EXPECT_EQ(summary.rankDays, 5);
    // A name or icon already present is kept and a missing one is filled in. Country and date of
    // the existing rows do not change.
    EXPECT_EQ(rows("SELECT app_id, name, icon, cc, added FROM added_apps ORDER BY app_id"),
              (std::vector<std::string>{
                  "1234567890|My Photo Lab|" + (icons() / "astro-1234567890.png").string() + "|fr|2020-01-01",
                  "4242|null|null|us|" + today, "987654321|Collage Maker|/mine/icon.png|us|2020-01-02"}));
    // The app keeps its own icon, so no file is written that nothing would refer to.
    EXPECT_FALSE(fs::exists(icons() / "astro-987654321.png"));
    // In this table the name is replaced by Astro's, unlike the name in added_apps.
    EXPECT_EQ(rows("SELECT name FROM rating_apps WHERE app_id='1234567890'"),
              std::vector<std::string>{"Photo Lab Old"});
    EXPECT_EQ(rows("SELECT added, source FROM tracked WHERE term='collage'"),
              std::vector<std::string>{"2020-01-01|manual"});
    // Astro's difficulty replaces a stored one, so 10 becomes 30, but "collage" keeps 5 because
    // Astro has none for it. Notes work the other way round: "mine" stays, and only the missing
    // note is filled.
    EXPECT_EQ(rows("SELECT term, astro_difficulty, note FROM meta WHERE app_id='1234567890' AND cc='us' ORDER BY term"),
              (std::vector<std::string>{"collage|5|Brand term", "photo editor|30|mine"}));
    // A popularity value already stored for the same day and keyword wins, and so does a stored
    // rank below, together with its number of results.
    EXPECT_EQ(rows("SELECT pop, source FROM console_pop WHERE day='2024-03-05' AND term='photo editor'"),
              std::vector<std::string>{"77|console"});
    EXPECT_EQ(rows("SELECT rank, results FROM ranks WHERE day='2024-03-09' AND term='photo editor'"),
              std::vector<std::string>{"2|50"});
}

TEST_F(AstroImportRun, ChoosesAppsAddedFirstThenRealIdsThenMoreKeywords) {
    Model model;
    model.apps = {{1, "77", "Short id", std::nullopt},
                  {2, 1000001, "One keyword", std::nullopt},
                  {3, 1000002, "Two keywords", std::nullopt},
                  {4, 1000003, "Two keywords too", std::nullopt}};
    // The app with the short id gets four keywords, more than the others have, so the count alone
    // would choose it.
    for (int k = 1; k <= 4; ++k) model.keywords.push_back({k, 1, "us", "short " + std::to_string(k)});
    model.keywords.push_back({5, 2, "us", "one"});
    model.keywords.push_back({6, 3, "gb", "two a"});
    model.keywords.push_back({7, 3, "us", "two b"});
    model.keywords.push_back({8, 4, "us", "two c"});
    model.keywords.push_back({9, 4, "us", "two d"});

    struct Case {
        const char* name;
        const char* added;
        const char* firstApp;
        const char* firstCountry;
    };
    // Without added apps, 77 is passed over for its short id. Apps 1000002 and 1000003 then tie
    // with two keywords, and the older row, 1000002, is chosen. Once 77 is already added, it comes
    // first despite its id.
    const Case cases[] = {
        {"more keywords, then the older row", "", "1000002", "gb"},
        {"an app already added comes first", "INSERT INTO added_apps VALUES ('77', 'Mine', NULL, 'us', '2020-01-01');",
         "77", "us"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty database: the first import adds all four apps, and in a shared
        // one they would all count as already added for the second.
        TestKit::TempDatabase fresh;
        if (*c.added) fresh.seed(c.added);
        AstroFixture::write(astro(), model);
        auto db = fresh.open();
        Summary summary = AstroImport::run(astro(), *db, work(), std::nullopt, [](const std::string&) {});
        EXPECT_EQ(summary.firstApp, std::optional<std::string>(c.firstApp));
        EXPECT_EQ(summary.firstCountry, std::optional<std::string>(c.firstCountry));
        EXPECT_EQ(summary.apps, 4);
    }
}

TEST_F(AstroImportRun, AFailureInsideTheTransactionChangesNothing) {
    // Fails the import at three different tables, so that rows written to other tables before the
    // failure must be rolled back as well.
    for (const char* table : {"tracked", "ranks", "ratings"}) {
        SCOPED_TRACE(table);
        TestKit::TempDatabase fresh;
        // The kept rows go in before the trigger exists; otherwise the trigger on "tracked" would
        // reject them too.
        fresh.seed(std::string("INSERT INTO added_apps VALUES ('1', 'Kept', NULL, 'us', '2020-01-01');"
                               "INSERT INTO tracked VALUES ('1', 'us', 'kept', '2020-01-01', 'manual');"
                               "CREATE TRIGGER boom BEFORE INSERT ON ") +
                   table + " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
        AstroFixture::write(astro(), AstroModels::richModel());
        auto db = fresh.open();
        db->script("PRAGMA cache_size=-1234");
        auto before = AstroModels::dump(*db);
        try {
            AstroImport::run(astro(), *db, work(), icons(), [](const std::string&) {});
            // An import that does not throw would otherwise pass without a check, since the
            // message is compared only in the handler.
            ADD_FAILURE() << "the import succeeded";
        } catch (const Engine::Failure& error) {
            EXPECT_EQ(error.message(), "OperationalError: injected failure");
        }
        EXPECT_EQ(AstroModels::dump(*db), before);
        // The connection is left as it was found: no copy attached, no
        // temporary tables, schema trust restored.
        EXPECT_EQ(db->query("SELECT name FROM pragma_database_list WHERE name='astro'").size(), 0u);
        EXPECT_EQ(db->query("SELECT name FROM temp.sqlite_master").size(), 0u);
        EXPECT_EQ(db->scalar("PRAGMA trusted_schema"), 1);
        EXPECT_EQ(db->scalar("PRAGMA cache_size"), -1234);
        EXPECT_TRUE(leftovers().empty());
    }
    // Icons are written before the transaction and stay.
    EXPECT_TRUE(fs::exists(icons() / "astro-1234567890.png"));
}

TEST_F(AstroImportRun, RefusesWhatIsNotAstrosDatabaseAndChangesNothing) {
    const std::string notAstro = "That file isn't an Astro database: it has no apps and keywords in Astro's format.";
    struct Case {
        const char* name;
        // Builds the unusable source inside the given folder and returns the path to import.
        std::function<fs::path(const fs::path& folder)> make;
        std::string expected;  // "{path}" stands for the source path
    };
    // Turns a change to the small model into such a builder. The change is captured by value
    // because the builder is called after this function has returned.
    auto model = [](std::function<void(Model&)> change) {
        return [change](const fs::path& folder) {
            Model m = AstroModels::smallModel();
            change(m);
            AstroFixture::write(folder / "Model.sqlite", m);
            return folder / "Model.sqlite";
        };
    };
    // The cases fail at different stages: at the path itself, at the type of file, when SQLite
    // reads it, at the check of the required tables and columns, and while the history is read. A
    // missing ZSTORE is reported as a foreign format, while a missing ZRANKING surfaces as
    // SQLite's own error.
    const Case cases[] = {
        {"nothing at the path", [](const fs::path& f) { return f / "missing.sqlite"; },
         "Astro's database wasn't found at {path}."},
        {"a folder without the database", [](const fs::path& f) { return f; },
         "That file isn't an Astro database (not a regular file)."},
        {"a named pipe",
         [](const fs::path& f) {
             ::mkfifo((f / "pipe").c_str(), 0600);
             // Nothing writes to this pipe, so opening it for reading would block. It has to be
             // refused by its type, before it is opened.
             return f / "pipe";
         },
         "That file isn't an Astro database (not a regular file)."},
        {"not a database",
         [](const fs::path& f) {
             // A regular file of plausible size passes the type check, and the refusal comes from
             // SQLite when it finds no valid header.
             TestKit::writeFile(f / "Model.sqlite", std::string(4096, 'x'));
             return f / "Model.sqlite";
         },
         "OperationalError: file is not a database"},
        {"a required column missing", model([](Model& m) { m.omit = {"ZKEYWORD.ZSTORE"}; }), notAstro},
        {"no apps table", model([](Model& m) { m.extraSql = "DROP TABLE ZAPPLICATION"; }), notAstro},
        {"keywords as a view",
         model([](Model& m) {
             // The view returns the same rows under the expected name, so a check of names and
             // columns alone would accept it. The import insists on a plain table, because a view
             // runs SQL stored in the file.
             m.extraSql = "ALTER TABLE ZKEYWORD RENAME TO ZKW; CREATE VIEW ZKEYWORD AS SELECT * FROM ZKW";
         }),
         "That file isn't an Astro database (ZKEYWORD is not a plain table)."},
        {"data points as a view",
         model([](Model& m) {
             m.extraSql = "ALTER TABLE ZDATAPOINT RENAME TO ZDP; CREATE VIEW ZDATAPOINT AS SELECT * FROM ZDP";
         }),
         "That file isn't an Astro database (ZDATAPOINT is not a plain table)."},
        {"a rating join table as a view",
         model([](Model& m) {
             // The join table's name depends on the entity numbers, so this check can be made only
             // after those have been read.
             m.extraSql = "ALTER TABLE Z_1RATINGS RENAME TO ZR; CREATE VIEW Z_1RATINGS AS SELECT * FROM ZR";
         }),
         "That file isn't an Astro database (Z_1RATINGS is not a plain table)."},
        {"a column the history needs missing", model([](Model& m) { m.omit = {"ZDATAPOINT.ZRANKING"}; }),
         "OperationalError: no such column: p.ZRANKING"},
    };
    keywords.seed("INSERT INTO tracked VALUES ('1', 'us', 'kept', '2020-01-01', 'manual');");
    // One dump serves all the cases, since none of them may change the database.
    const auto before = dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDir folder;
        fs::path source = c.make(folder.path());
        std::string expected = c.expected;
        // The placeholder is six characters long. The path is known only now, because each case
        // gets a temporary folder of its own.
        if (auto at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, source.string());
        auto db = keywords.open();
        try {
            AstroImport::run(source, *db, work(), icons(), [](const std::string&) {});
            ADD_FAILURE() << "the import succeeded";
        } catch (const Engine::Failure& error) {
            EXPECT_EQ(error.message(), expected);
        }
        EXPECT_EQ(AstroModels::dump(*db), before);
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(AstroImportRun, ReadsAPrivateReadOnlyCopy) {
    AstroFixture::write(astro(), AstroModels::smallModel());
    // Leaves a second app in the write-ahead log beside the main file, so a copy of the main file
    // alone would be incomplete.
    AstroFixture::writeToWal(astro(), "INSERT INTO ZAPPLICATION (Z_PK, ZAPPID) VALUES (2, 55555555)");
    ASSERT_TRUE(fs::exists(astro().string() + "-wal"));
    auto db = keywords.open();
    // The checks below sit in a callback and would pass unnoticed if the awaited message did not
    // come.
    bool looked = false;
    AstroImport::run(astro(), *db, work(), icons(), [&](const std::string& text) {
        // At this message the copy is complete and attached but not yet removed, so the working
        // folder and the connection can be examined in the middle of a run.
        if (text != "Reading apps and keywords…") return;
        looked = true;
        // A failed ASSERT leaves only this callback, not the test, and the import then goes on.
        std::vector<fs::path> folders{fs::directory_iterator(work()), fs::directory_iterator()};
        ASSERT_EQ(folders.size(), 1u);
        std::string name = folders[0].filename();
        EXPECT_EQ(name.rfind("astro-import-", 0), 0u);
        // The prefix is followed by eight characters, which makes the name 21 characters long.
        EXPECT_EQ(name.size(), std::string("astro-import-").size() + 8);
        struct stat info {};
        ASSERT_EQ(::stat(folders[0].c_str(), &info), 0);
        // The mask drops the bits for the file type. Only the owner may enter the folder, which
        // keeps the copy private while it exists.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(fs::exists(folders[0] / "Model.sqlite"));
        EXPECT_TRUE(fs::exists(folders[0] / "Model.sqlite-wal"));
        // Nothing stored in Astro's file can run, and the copy cannot be written.
        EXPECT_EQ(db->scalar("PRAGMA trusted_schema"), 0);
        // The same connection can write to the keyword database, so the refusal applies to the
        // attached copy.
        EXPECT_THROW(db->query("INSERT INTO astro.ZAPPLICATION (Z_PK, ZAPPID) VALUES (9, 9)"), Engine::Failure);
    });
    EXPECT_TRUE(looked);
    EXPECT_EQ(db->scalar("PRAGMA trusted_schema"), 1);
    EXPECT_TRUE(leftovers().empty());
    // Astro's own files are untouched, its log included.
    EXPECT_TRUE(fs::exists(astro().string() + "-wal"));
}

TEST_F(AstroImportRun, ReadsRowsStillInALeftoverWriteAheadLog) {
    // Covers a log with and without its shared-memory index. SQLite can rebuild the index from the
    // log, so the second keyword must be found either way.
    for (bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with -shm" : "-wal alone");
        TestKit::TempDatabase fresh;
        // The source is written anew each time, because both rounds use the same path and the
        // second one removes the index file.
        AstroFixture::write(astro(), AstroModels::smallModel());
        AstroFixture::writeToWal(astro(), "INSERT INTO ZKEYWORD (Z_PK, ZAPPLICATION, ZSTORE, ZTEXT) VALUES (2, 1, 'us', 'from the log')");
        if (!withIndex) fs::remove(astro().string() + "-shm");
        auto db = fresh.open();
        Summary summary = AstroImport::run(astro(), *db, work(), std::nullopt, [](const std::string&) {});
        EXPECT_EQ(summary.keywords, 2);
        EXPECT_EQ(fresh.rows("SELECT term FROM tracked ORDER BY term"),
                  (std::vector<std::string>{"from the log", "photo editor"}));
    }
}

// One keyword more than a full batch leaves a second batch with a single row. A batch that was
// dropped or repeated would change the count.
TEST_F(AstroImportRun, ImportsKeywordsInBatchesOf400) {
    Model model;
    model.apps = {{1, 1234567890, "Many", std::nullopt}};
    for (int k = 1; k <= 401; ++k) model.keywords.push_back({k, 1, "us", "term " + std::to_string(k)});
    std::vector<std::string> progress;
    Summary summary = import(model, &progress);
    EXPECT_EQ(summary.keywords, 401);
    // Terms compare as text, so "term 99" is the largest, after "term 401".
    EXPECT_EQ(rows("SELECT COUNT(*), MIN(term), MAX(term) FROM tracked"),
              std::vector<std::string>{"401|term 1|term 99"});
    // The first two messages announce the copy and the reading, so the one with the counts has
    // index 2.
    EXPECT_EQ(progress.at(2), "Importing 1 apps and 401 keywords…");
}

TEST_F(AstroImportRun, WithoutUsableAppsEverythingIsZero) {
    Model model;
    model.apps = {{1, "abc", "Letters", std::nullopt}};
    model.keywords = {{1, 1, "us", "term"}};
    std::vector<std::string> progress;
    Summary summary = import(model, &progress);
    // A fresh summary is zero throughout, and the skipped app is the only thing counted. The app's
    // keyword is left out of the keyword totals as well.
    Summary skippedOnly;
    skippedOnly.skippedApps = 1;
    EXPECT_EQ(summary, skippedOnly);
    EXPECT_EQ(progress.at(2), "Importing 0 apps and 0 keywords…");
    // Without an app to choose, first_app and first_cc become null, and the reply still says ok
    // because finding nothing usable is not an error.
    EXPECT_EQ(Engine::json(summary.object()),
              "{\"apps\":0,\"apps_new\":0,\"astro_apps\":0,\"astro_keywords\":0,\"countries\":0,\"first_app\":null,"
              "\"first_cc\":null,\"keywords\":0,\"keywords_existing\":0,\"ok\":true,\"popularity\":0,\"rank_days\":0,"
              "\"rank_rows\":0,\"rating_days\":0,\"skipped_apps\":1,\"skipped_difficulty\":0,\"skipped_popularity\":0,"
              "\"skipped_ratings\":0,"
              "\"tags\":0}");
}

TEST_F(AstroImportRun, ValuesTheDatabaseRefusesElsewhereAreLeftOutAndCounted) {
    // A damaged file: popularity kept only as put-pop keeps it (a whole
    // number from 0 to 100), difficulty from 0 to 100, ids that an App Store
    // id can be.
    Model model;
    // Ids may have up to twelve digits, so the last app is accepted while the one with 23 digits
    // and the negative one are skipped.
    model.apps = {{1, 1234567890, "Kept", std::nullopt},
                  {2, "12345678901234567890123", "Twenty-three digits", std::nullopt},
                  {3, -5, "Negative", std::nullopt},
                  {4, "123456789012", "Twelve digits", std::nullopt}};
    // The fifth value is the popularity and the seventh the difficulty. Popularity must be whole,
    // so 42.0 becomes 42 and 42.5 is refused, but a difficulty may have a fraction, so 50.5 is
    // kept. The edges 0 and 100 are valid for both.
    model.keywords = {
        {1, 1, "us", "whole", 42, nullptr, 30, nullptr},
        {2, 1, "us", "real whole", 42.0, nullptr, 50.5, nullptr},
        {3, 1, "us", "negative", -50, nullptr, -1, nullptr},
        {4, 1, "us", "fraction", 42.5, nullptr, 1000000000, nullptr},
        {5, 1, "us", "text", "abc", nullptr, "hard", nullptr},
        {6, 1, "us", "low edges", 0, nullptr, 100, nullptr},
        {7, 1, "us", "high edges", 100, nullptr, 0, nullptr},
        {8, 1, "us", "over", 101, nullptr, 100.5, nullptr},
        {9, 1, "us", "none", nullptr, nullptr, nullptr, nullptr},
        {10, 2, "us", "long id", 10, nullptr, 10, nullptr},
        {11, 4, "us", "twelve", 10, nullptr, 10, nullptr},
    };
    // A difficulty stored before stays when Astro's is refused.
    keywords.seed("INSERT INTO meta VALUES ('1234567890','us','negative',25,NULL)");
    Summary summary = import(model);

    EXPECT_EQ(summary.skippedApps, 2);
    // Refused are -50, 42.5, "abc" and 101 as popularity, and -1, 1000000000, "hard" and 100.5 as
    // difficulty. Missing values are not counted, nor are values that belong to a skipped app.
    EXPECT_EQ(summary.skippedPopularity, 4);
    EXPECT_EQ(summary.skippedDifficulty, 4);
    EXPECT_EQ(summary.apps, 2);
    EXPECT_EQ(rows("SELECT app_id FROM added_apps ORDER BY app_id"),
              (std::vector<std::string>{"1234567890", "123456789012"}));
    EXPECT_EQ(rows("SELECT term, pop, typeof(pop) FROM console_pop ORDER BY term"),
              (std::vector<std::string>{"high edges|100|integer", "low edges|0|integer", "real whole|42|integer",
                                        "twelve|10|integer", "whole|42|integer"}));
    // A refused difficulty does not drop the keyword: its meta row exists with null, or with the
    // 25 stored earlier in the case of "negative".
    EXPECT_EQ(rows("SELECT term, astro_difficulty FROM meta ORDER BY term"),
              (std::vector<std::string>{"fraction|null", "high edges|0", "low edges|100", "negative|25", "none|null",
                                        "over|null", "real whole|50.5", "text|null", "twelve|10", "whole|30"}));
    auto reply = summary.object();
    EXPECT_EQ(reply["skipped_apps"], 2);
    EXPECT_EQ(reply["skipped_popularity"], 4);
    EXPECT_EQ(reply["skipped_difficulty"], 4);
}

TEST_F(AstroImportRun, OptionalColumnsAndIconsMayBeAbsent) {
    Model model = AstroModels::smallModel();
    // The base model has an icon and an update date, so each case below can take one thing away
    // and show what depends on it.
    model.apps[0].icon = AstroFixture::png(4, 4);
    model.keywords[0].lastUpdate = AstroFixture::date("2024-03-05T10:00:00");

    struct Case {
        const char* name;
        std::set<std::string> omit;
        bool icons;
        std::vector<std::string> pop;
        const char* icon;
    };
    const std::string today = Engine::day(0);
    const Case cases[] = {
        {"all there", {}, true, {"2024-03-05|40"}, "astro-1234567890.png"},
        {"no update date: today", {"ZKEYWORD.ZLASTUPDATE"}, true, {today + "|40"}, "astro-1234567890.png"},
        {"no popularity", {"ZKEYWORD.ZPOPULARITY"}, true, {}, "astro-1234567890.png"},
        {"no icon column", {"ZAPPLICATION.ZICON"}, true, {"2024-03-05|40"}, ""},
        {"no icons folder", {}, false, {"2024-03-05|40"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDatabase fresh;
        // A folder for each case keeps an icon written by an earlier case from satisfying the
        // check for the file.
        TestKit::TempDir iconDir;
        model.omit = c.omit;
        AstroFixture::write(astro(), model);
        auto db = fresh.open();
        // Without an icons folder the import still runs, but the app is stored with no icon even
        // though the source has one.
        AstroImport::run(astro(), *db, work(), c.icons ? std::optional<fs::path>(iconDir.path()) : std::nullopt,
                         [](const std::string&) {});
        EXPECT_EQ(fresh.rows("SELECT day, pop FROM console_pop"), c.pop);
        std::string icon = *c.icon ? (iconDir / c.icon).string() : "null";
        EXPECT_EQ(fresh.rows("SELECT icon FROM added_apps"), std::vector<std::string>{icon});
        // The file and the stored path must agree: either both exist or neither does.
        EXPECT_EQ(fs::exists(iconDir / "astro-1234567890.png"), *c.icon != '\0');
    }
}

TEST(AstroAppId, AcceptsOnlyAsciiDigits) {
    struct Case {
        Engine::Value value;
        std::optional<std::string> expected;
    };
    // Spaces and tabs around the digits are removed, but a line break makes the id invalid. The
    // type counts too: the integer 1234567890 is accepted and the real 12.0 is not. Digits of
    // other scripts are refused, and twelve digits are the most that pass.
    const Case cases[] = {
        {1234567890, "1234567890"}, {" \t42 ", "42"},   {"42\n", std::nullopt}, {"", std::nullopt},
        {"12a", std::nullopt},      {12.0, std::nullopt}, {nullptr, std::nullopt}, {"١٢٣", std::nullopt},
        {"１２３", std::nullopt},    {"-5", std::nullopt}, {-5, std::nullopt},
        {"123456789012", "123456789012"}, {"1234567890123", std::nullopt}, {"12345678901234567890123", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(AstroImport::appId(c.value), c.expected);
    }
}

}  // namespace
