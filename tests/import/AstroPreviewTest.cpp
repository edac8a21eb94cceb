/*
 * Checks the counts that AstroImport::preview gives for an Astro database. A test writes a small
 * SQLite file into a temporary folder, passes it with a work folder to preview, and compares the
 * answer with three numbers (apps, keywords, days) or with nullopt when nothing can be counted.
 * The work folder is looked at afterwards, since a preview may leave nothing in it.
 */
#include <gtest/gtest.h>

#include "import/AstroImport.h"
#include "import/AstroModels.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;
using AstroFixture::Model;
using AstroImport::Preview;

class AstroPreview : public ::testing::Test {
protected:
    void SetUp() override { AstroModels::pinTimeZone(); }
    fs::path astro() const { return dir / "astro" / "Model.sqlite"; }
    fs::path work() const { return dir / "work"; }

    TestKit::TempDir dir;
};

TEST_F(AstroPreview, CountsAppsKeywordsAndDaysOfACopy) {
    fs::create_directories(astro().parent_path());
    AstroFixture::write(astro(), AstroModels::richModel());
    // Ids that begin with a digit count, also those the import skips ("12a",
    // 12.5, "555\n"); keywords are counted per Astro app row before any
    // clean-up; days over every data point.
    const Preview expected{6, 10, 6};
    EXPECT_EQ(AstroImport::preview(astro(), work()), expected);
    // A folder that holds the database is resolved to it.
    EXPECT_EQ(AstroImport::preview(astro().parent_path(), work()), expected);
    EXPECT_TRUE(fs::is_empty(work()));
}

TEST_F(AstroPreview, MissingTablesCountZeroButAppsAreNeeded) {
    fs::create_directories(astro().parent_path());
    struct Case {
        const char* name;
        std::string sql;
        std::optional<Preview> expected;
    };
    // Apps are the one table a preview can't do without: losing it gives nullopt, while a lost
    // keyword or data point table only turns its own number to 0. A view under the table's name
    // counts as lost, though it would return the same rows.
    const Case cases[] = {
        {"all there", "", Preview{1, 1, 1}},
        {"no keywords table", "DROP TABLE ZKEYWORD", Preview{1, 0, 1}},
        {"no data points table", "DROP TABLE ZDATAPOINT", Preview{1, 1, 0}},
        {"data points as a view", "ALTER TABLE ZDATAPOINT RENAME TO ZDP; CREATE VIEW ZDATAPOINT AS SELECT * FROM ZDP",
         Preview{1, 1, 0}},
        {"no apps table", "DROP TABLE ZAPPLICATION", std::nullopt},
        {"apps as a view", "ALTER TABLE ZAPPLICATION RENAME TO ZA; CREATE VIEW ZAPPLICATION AS SELECT * FROM ZA",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = AstroModels::smallModel();
        model.extraSql = c.sql;
        // The same path is written for each case, so the loop relies on write replacing the
        // database of the case before.
        AstroFixture::write(astro(), model);
        EXPECT_EQ(AstroImport::preview(astro(), work()), c.expected);
        EXPECT_TRUE(fs::is_empty(work()));
    }
}

TEST_F(AstroPreview, CountsRowsInALeftoverLogAndFailsForWhatItCannotRead) {
    fs::create_directories(astro().parent_path());
    AstroFixture::write(astro(), AstroModels::smallModel());
    // The added app sits in the write-ahead log, so a preview that read the main file alone would
    // count 1 app instead of 2.
    AstroFixture::writeToWal(astro(), "INSERT INTO ZAPPLICATION (Z_PK, ZAPPID) VALUES (2, 55555555)");
    EXPECT_EQ(AstroImport::preview(astro(), work()), (Preview{2, 1, 1}));

    TestKit::writeFile(dir / "text.sqlite", "not a database at all, just some text that is long enough");
    EXPECT_EQ(AstroImport::preview(dir / "text.sqlite", work()), std::nullopt);
    EXPECT_EQ(AstroImport::preview(dir / "missing.sqlite", work()), std::nullopt);
    EXPECT_EQ(AstroImport::preview(dir / "empty-folder", work()), std::nullopt);
    EXPECT_TRUE(fs::is_empty(work()));
}

}  // namespace
