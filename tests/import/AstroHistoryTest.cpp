/*
 * Builds small Astro databases from models, imports them into temporary keyword databases and
 * checks which tags, ratings and ranks arrive. A test starts from a small model, changes one part
 * of it, writes it as the source file and runs the importer, mostly through the fixture's import
 * helper. Two tests also attach the source directly to see which entity numbers and join tables
 * are found. Measurements are given in UTC while the expected days are Berlin's, so the fixture
 * pins the time zone before each test.
 */
#include <gtest/gtest.h>

#include "import/AstroCopy.h"
#include "import/AstroHistory.h"
#include "import/AstroImport.h"
#include "import/AstroModels.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;
using AstroFixture::date;
using AstroFixture::Model;

// One app with a rating series and a tagged keyword that has one rank.
Model historyModel(const AstroFixture::Entities& entities) {
    Model m = AstroModels::smallModel();
    m.entities = entities;
    m.ratings = {{1, "us"}};
    // This instant is also 9 March in Berlin, so it is stored as the row 2024-03-09|us|4.5|10.
    m.ratingPoints = {{1, date("2024-03-09T10:00:00"), 4.5, 10}};
    // Ratings and tags reach their app and keyword through join rows, and the names of those join
    // tables depend on the entity numbers set above.
    m.appRatings = {{1, 1}};
    m.tags = {{1, "Brand"}};
    m.keywordTags = {{1, 1}};
    return m;
}

class AstroHistory : public ::testing::Test {
protected:
    void SetUp() override { AstroModels::pinTimeZone(); }

    // Writes the model to the source path and imports it with no icons folder and with progress
    // ignored. The connection closes on return, so tests read the result through target
    // afterwards.
    AstroImport::Summary import(const Model& model, TestKit::TempDatabase& target) {
        AstroFixture::write(dir / "Model.sqlite", model);
        auto db = target.open();
        return AstroImport::run(dir / "Model.sqlite", *db, dir / "work", std::nullopt, [](const std::string&) {});
    }

    TestKit::TempDir dir;
};

// Join tables and their columns carry entity numbers in their names, so the importer must derive
// them from each file's own numbering. With Application 1 and Rating 5 the ratings are in
// Z_1RATINGS with the columns Z_1APPLICATIONS and Z_5RATINGS; with 2 and 4 the same table is
// called Z_2RATINGS.
TEST_F(AstroHistory, FindsJoinTablesByEachDatabasesEntityNumbers) {
    struct Case {
        const char* name;
        AstroFixture::Entities entities;
        AstroImport::Join ratings;
        AstroImport::Join tags;
    };
    const Case cases[] = {
        {"Application 1, Rating 5", {1, 2, 3, 5, 6, 7}, {"Z_1RATINGS", "Z_1APPLICATIONS", "Z_5RATINGS"},
         {"Z_3TAGS", "Z_3KEYWORDS", "Z_7TAGS"}},
        {"Application 2, Rating 4", {2, 3, 1, 4, 5, 6}, {"Z_2RATINGS", "Z_2APPLICATIONS", "Z_4RATINGS"},
         {"Z_1TAGS", "Z_1KEYWORDS", "Z_6TAGS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AstroFixture::write(dir / "Model.sqlite", historyModel(c.entities));
        {
            EngineDatabase memory(EngineDatabase::defaultURL(), true);
            // The attachment is declared after its database and so is destroyed first, and the
            // block ends both before import writes the same path again.
            AstroImport::AstroAttachment attached(memory, dir / "Model.sqlite");
            EXPECT_EQ(AstroImport::ratingJoin(memory), c.ratings);
            EXPECT_EQ(AstroImport::tagJoin(memory), c.tags);
        }
        TestKit::TempDatabase target;
        auto summary = import(historyModel(c.entities), target);
        EXPECT_EQ(summary.tags, 1);
        EXPECT_EQ(summary.ratingDays, 1);
        EXPECT_EQ(target.rows("SELECT tag FROM tags"), std::vector<std::string>{"Brand"});
        EXPECT_EQ(target.rows("SELECT day, cc, avg, count FROM ratings"),
                  std::vector<std::string>{"2024-03-09|us|4.5|10"});
    }
}

// Application 0, the text "3" for Keyword, 2147483648 for Tag and -2 for DataPoint are dropped,
// while 2147483647 is the largest number that is kept. A row without a name keeps its number, but
// a name without a number is left out.
TEST_F(AstroHistory, EntityNumbersMustBePositive32BitIntegers) {
    Model model = historyModel({});
    model.primaryKeyRows = std::vector<std::pair<AstroFixture::Cell, AstroFixture::Cell>>{
        {"Application", 0},  {"Rating", 5},          {"Keyword", "3"}, {"Tag", 2147483648LL},
        {"DataPoint", -2},   {"RatingDataPoint", 2147483647LL}, {nullptr, 9}, {"Application", nullptr}};
    AstroFixture::write(dir / "Model.sqlite", model);
    EngineDatabase memory(EngineDatabase::defaultURL(), true);
    AstroImport::AstroAttachment attached(memory, dir / "Model.sqlite");
    EXPECT_EQ(AstroImport::entities(memory),
              (std::map<std::string, std::int64_t>{{"", 9}, {"Rating", 5}, {"RatingDataPoint", 2147483647}}));
    // A join needs the numbers of both its entities: Rating has 5 here, yet Application has none,
    // so no rating table can be named. For tags both numbers are missing.
    EXPECT_EQ(AstroImport::ratingJoin(memory), std::nullopt);
    EXPECT_EQ(AstroImport::tagJoin(memory), std::nullopt);
}

// Ranks need no numbered join table, so they still arrive when no entity number can be read. Tags
// and ratings are then left out without failing the import.
TEST_F(AstroHistory, WithoutEntityTableOnlyRanksCome) {
    Model model = historyModel({});
    model.primaryKeyTable = false;
    TestKit::TempDatabase target;
    auto summary = import(model, target);
    EXPECT_EQ(summary.tags, 0);
    EXPECT_EQ(summary.ratingDays, 0);
    EXPECT_EQ(summary.rankRows, 1);
    EXPECT_EQ(summary.rankDays, 1);
}

TEST_F(AstroHistory, WithoutDataPointsThereIsNoRankHistory) {
    Model model = historyModel({});
    model.dataPointTable = false;
    // The points go together with their table, as there is no place left to write them.
    model.points.clear();
    AstroFixture::write(dir / "Model.sqlite", model);
    TestKit::TempDatabase target;
    auto db = target.open();
    std::vector<std::string> progress;
    auto summary = AstroImport::run(dir / "Model.sqlite", *db, dir / "work", std::nullopt,
                                    [&](const std::string& text) { progress.push_back(text); });
    EXPECT_EQ(summary.rankDays, 0);
    EXPECT_EQ(summary.rankRows, 0);
    EXPECT_EQ(summary.tags, 1);
    // The message about apps and keywords is the last one, so a rank history step is not announced
    // when there is nothing to read.
    EXPECT_EQ(progress.back(), "Importing 1 apps and 1 keywords…");
}

// The day's latest measurement decides, unranked values store null, and the
// day follows Berlin's clock (UTC+1 in winter, UTC+2 in summer).
TEST_F(AstroHistory, RankOfADayIsItsLatestMeasurementInLocalTime) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> points;  // UTC time, rank
        std::vector<std::string> expected;                // day|rank
    };
    // The first case lists the later measurement first, so the order of insertion cannot decide.
    // In March 22:59:59 UTC is 23:59:59 in Berlin and stays on the 9th, while 23:00:01 UTC is
    // already the 10th; in July the day changes an hour earlier in UTC.
    const Case cases[] = {
        {"latest wins", {{"2024-03-09T20:00:00", 8}, {"2024-03-09T08:00:00", 12}}, {"2024-03-09|8"}},
        {"rank 0 is not ranked", {{"2024-03-09T10:00:00", 0}}, {"2024-03-09|null"}},
        {"rank 1000 is not ranked", {{"2024-03-09T10:00:00", 1000}}, {"2024-03-09|null"}},
        {"rank 999 is kept", {{"2024-03-09T10:00:00", 999}}, {"2024-03-09|999"}},
        {"rank 1 is kept", {{"2024-03-09T10:00:00", 1}}, {"2024-03-09|1"}},
        {"a later unranked measurement wins", {{"2024-03-09T08:00:00", 3}, {"2024-03-09T09:00:00", 1200}},
         {"2024-03-09|null"}},
        {"one second before Berlin's midnight", {{"2024-03-09T22:59:59", 4}}, {"2024-03-09|4"}},
        {"one second after Berlin's midnight", {{"2024-03-09T23:00:01", 4}}, {"2024-03-10|4"}},
        {"midnight splits two measurements", {{"2024-03-09T22:59:59", 4}, {"2024-03-09T23:00:01", 6}},
         {"2024-03-09|4", "2024-03-10|6"}},
        {"summer time", {{"2024-07-01T21:59:59", 4}, {"2024-07-01T22:00:01", 6}}, {"2024-07-01|4", "2024-07-02|6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = AstroModels::smallModel();
        // The small model brings a rank of its own, which would add to the expected rows.
        model.points.clear();
        for (const auto& [when, rank] : c.points) model.points.push_back({1, date(when), rank});
        TestKit::TempDatabase target;
        auto summary = import(model, target);
        EXPECT_EQ(target.rows("SELECT day, rank FROM ranks ORDER BY day"), c.expected);
        // A day whose rank is stored as null still counts as a day of rank history.
        EXPECT_EQ(summary.rankDays, static_cast<std::int64_t>(c.expected.size()));
    }
}

// Only values the keyword database accepts arrive: a rank that is not a
// whole number from 1 to 999 is no rank; a day whose average is not a
// number from 0 to 5 or whose count is not a whole number from 0 up is left
// out and counted. A missing value stays missing.
TEST_F(AstroHistory, ValuesTheDatabaseCannotHoldAreLeftOut) {
    using AstroFixture::Cell;
    const Cell ranks[] = {2.5, 3.0, "abc", 999.5, -2, 12};
    const std::vector<std::string> storedRanks = {"2024-03-01|null", "2024-03-02|3", "2024-03-03|null",
                                                  "2024-03-04|null", "2024-03-05|null", "2024-03-06|12"};
    struct Point {
        Cell average, count;
    };
    // These fall on 10 to 19 March. The first and the last three are stored; the six between are
    // refused because the average or the count is out of range, fractional or text.
    const Point ratings[] = {{4.5, 10}, {5.5, 10}, {-0.5, 10}, {"n/a", 10}, {4.0, -3},
                             {4.0, 10.5}, {4.0, "many"}, {0, 0}, {5, 12.0}, {nullptr, nullptr}};
    Model model = historyModel({});
    model.points.clear();
    model.ratingPoints.clear();
    // The text before this number already ends in 0, so ranks can use the days 1 to 9 only;
    // ratings start at 10 because their text has no such zero.
    int day = 1;
    for (const Cell& rank : ranks)
        model.points.push_back({1, date("2024-03-0" + std::to_string(day++) + "T10:00:00"), rank});
    day = 10;
    for (const Point& point : ratings)
        model.ratingPoints.push_back({1, date("2024-03-" + std::to_string(day++) + "T10:00:00"), point.average, point.count});

    TestKit::TempDatabase target;
    auto summary = import(model, target);
    EXPECT_EQ(target.rows("SELECT day, rank FROM ranks ORDER BY day"), storedRanks);
    EXPECT_EQ(target.rows("SELECT day, avg, count, typeof(count) FROM ratings ORDER BY day"),
              (std::vector<std::string>{"2024-03-10|4.5|10|integer", "2024-03-17|0.0|0|integer",
                                        "2024-03-18|5.0|12|integer", "2024-03-19|null|null|null"}));
    EXPECT_EQ(summary.skippedRatings, 6);
    EXPECT_EQ(summary.ratingDays, 4);
    EXPECT_EQ(summary.object()["skipped_ratings"], 6);
}

}  // namespace
