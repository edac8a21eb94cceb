#include <gtest/gtest.h>

#include <filesystem>

#include "app/TopTen.h"
#include "engine/EngineDatabase.h"
#include "support/TestKit.h"

namespace {

// App "1" in "us": one keyword per rule, each with its rank days.
// App "2" has tracked keywords in "us" without any rank row.
// App "3" tracks only in "de" (and has a "us" rank row for a term it does not track there).
const char* kSeed = R"SQL(
INSERT INTO tracked (app_id, cc, term, added, source) VALUES
  ('1','us','three then null','{day:-5}','manual'),
  ('1','us','twelve then ten','{day:-5}','manual'),
  ('1','us','exactly ten','{day:-5}','manual'),
  ('1','us','eleven','{day:-5}','manual'),
  ('1','us','zero','{day:-5}','manual'),
  ('1','us','one','{day:-5}','manual'),
  ('1','us','never ranked','{day:-5}','manual'),
  ('1','us','ten then twenty','{day:-5}','manual'),
  ('1','gb','other country','{day:-5}','manual'),
  ('2','us','a','{day:-5}','manual'),
  ('2','us','b','{day:-5}','manual'),
  ('3','de','eins','{day:-5}','manual'),
  ('3','de','zwei','{day:-5}','manual');
INSERT INTO ranks (day, app_id, cc, term, rank, results) VALUES
  ('{day:-2}','1','us','three then null',3,100),
  ('{day:-1}','1','us','three then null',NULL,100),
  ('{day:-2}','1','us','twelve then ten',12,100),
  ('{day:-1}','1','us','twelve then ten',10,100),
  ('{day:-1}','1','us','exactly ten',10,100),
  ('{day:-1}','1','us','eleven',11,100),
  ('{day:-1}','1','us','zero',0,100),
  ('{day:-3}','1','us','one',1,100),
  ('{day:-2}','1','us','ten then twenty',10,100),
  ('{day:-1}','1','us','ten then twenty',20,100),
  ('{day:-1}','1','gb','other country',2,100),
  ('{day:-1}','3','de','eins',4,100),
  ('{day:-1}','3','de','zwei',40,100),
  ('{day:-1}','3','us','eins',1,100);
)SQL";

TEST(TopTenTest, CountsKeywordsWhoseLatestRankIsOneToTenInTheAppsCountry) {
    TestKit::TempDatabase db;
    db.seed(kSeed);
    // Counted for "1": twelve then ten, exactly ten, one. Not: three then
    // null, eleven, zero, never ranked, ten then twenty, the "gb" keyword.
    auto counts = TopTen::counts({"1", "2", "3", "4"}, {{"3", "de"}}, db.path());
    std::map<std::string, std::int64_t> expected{{"1", 3}, {"2", 0}, {"3", 1}, {"4", 0}};
    EXPECT_EQ(counts, expected);
}

TEST(TopTenTest, TheCountryMapChoosesWhereEachAppIsCounted) {
    TestKit::TempDatabase db;
    db.seed(kSeed);
    struct Case {
        const char* name;
        std::map<std::string, std::string> cc;
        std::int64_t one, three;
    };
    const Case cases[] = {
        {"no entries: us", {}, 3, 0},
        {"gb for app 1", {{"1", "gb"}}, 1, 0},
        {"de for app 3", {{"3", "de"}}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto counts = TopTen::counts({"1", "3"}, c.cc, db.path());
        EXPECT_EQ(counts["1"], c.one);
        EXPECT_EQ(counts["3"], c.three);
    }
}

TEST(TopTenTest, NoAppsGiveAnEmptyMap) {
    TestKit::TempDatabase db;
    db.seed(kSeed);
    EXPECT_TRUE(TopTen::counts({}, {}, db.path()).empty());
}

TEST(TopTenTest, AMissingFileGivesAnEmptyMapAndIsNotCreated) {
    TestKit::TempDir dir;
    std::filesystem::path missing = dir / "keywords.sqlite";
    EXPECT_TRUE(TopTen::counts({"1"}, {}, missing).empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(TopTenTest, AFileWithoutTheTablesCountsNothing) {
    TestKit::TempDir dir;
    std::filesystem::path empty = dir / "empty.sqlite";
    TestKit::writeFile(empty, "");
    EXPECT_TRUE(TopTen::counts({"1", "2"}, {}, empty).empty());
}

TEST(TopTenTest, ADataFolderThisUserCannotWriteIsCountedAsTheEngineReadsIt) {
    // The engine keeps the file in WAL mode, whose shared-memory file cannot
    // be made in a read-only folder; the engine reads such a file anyway.
    TestKit::TempDir dir;
    const std::filesystem::path folder = dir / "data", file = folder / "keywords.sqlite";
    std::filesystem::create_directories(folder);
    {
        EngineDatabase db(file);
        db.script(TestKit::withDays(kSeed));
    }
    ASSERT_FALSE(std::filesystem::exists(folder / "keywords.sqlite-wal"));
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(file, std::filesystem::perms(0444));
    std::filesystem::permissions(folder, std::filesystem::perms(0555));

    std::string shown = TestKit::unprivileged([&] {
        std::string text;
        for (const auto& [app, count] : TopTen::counts({"1", "3"}, {{"3", "de"}}, file))
            text += app + "=" + std::to_string(count) + " ";
        return text;
    });
    EXPECT_EQ(shown, "1=3 3=1 ");
    EXPECT_FALSE(std::filesystem::exists(folder / "keywords.sqlite-shm"));
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
}

}  // namespace
