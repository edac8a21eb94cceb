/*
 * Checks what is computed from a decoded keyword board: the values of each row, the statistics,
 * tags and seeds of the board, and the filtered and sorted lists shown to the user. Small JSON
 * fragments pass through the real decoder before they reach KWRow or KWDerived, so absent and null
 * fields arrive as they would from a feed. One test goes through a temporary database instead, to
 * compare the board's top 10 count with the one TopTen takes from the same file. The day labels
 * need a fixed clock, which is installed for the length of their test.
 */
#include <limits>

#include <gtest/gtest.h>

#include "app/TopTen.h"
#include "boards/keywords/KWDerived.h"
#include "engine/EngineDatabase.h"
#include "feeds/FeedTestSupport.h"
#include "feeds/KWListReader.h"
#include "fakes/FakeClock.h"
#include "support/TestKit.h"

namespace {

// Both arguments are raw JSON. The extra text is placed directly after the ok member, so it must
// begin with its own comma, as in ,"stale":{...}. Passing "null" as the terms gives a board
// without a list.
KWBoard board(const std::string& terms, const std::string& extra = "") {
    return FeedTest::decode<KWBoard>(R"({"ok":true)" + extra + R"(,"terms":)" + terms + "}");
}

KWRow row(const std::string& json) { return KWRow(FeedTest::decode<KWTerm>(json)); }

std::vector<std::string> ids(const KWRowList& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

// Every point gets the same day, so the tests that use this depend on the order of the points and
// not on their dates. An empty optional is written as null, a day without a rank.
std::string history(const std::vector<std::optional<int>>& ranks) {
    std::string out = "[";
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        if (i) out += ",";
        out += R"({"day":"2026-10-01","rank":)" + (ranks[i] ? std::to_string(*ranks[i]) : "null") + "}";
    }
    return out + "]";
}

// The delta is the week-ago rank minus the current one, so a climb from 9 to 5 gives 4 and a fall
// from 5 to 9 gives -4. It needs both ranks. A popularity counts as measured unless the feed says
// false.
TEST(KWRow, PopularityRankAndDelta) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        std::string json;
        KWPop pop;
        std::int64_t popSort;
        std::int64_t rankSort;
        std::optional<std::int64_t> delta;
        std::int64_t deltaSort;
    };
    const Case cases[] = {
        {"measured absent", R"({"term":"a","popularity":{"pop100":40},"rank":5,"rank_7d":9})", KWPop::value(40), 40, 5, 4, 4},
        {"measured true", R"({"term":"a","popularity":{"pop100":40,"measured":true},"rank":9,"rank_7d":5})",
         KWPop::value(40), 40, 9, -4, -4},
        {"measured false", R"({"term":"a","popularity":{"pop100":40,"measured":false},"rank":3})", KWPop::noData(), -1, 3,
         std::nullopt, kMin},
        {"no pop100", R"({"term":"a","popularity":{"month":"2026-11"}})", KWPop::waiting(), -2, 100000, std::nullopt, kMin},
        {"no popularity, week-ago rank only", R"({"term":"a","rank_7d":4})", KWPop::waiting(), -2, 100000, std::nullopt,
         kMin},
        {"odd ranks pass through", R"({"term":"a","rank":-3,"rank_7d":0})", KWPop::waiting(), -2, -3, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KWRow r = row(c.json);
        EXPECT_EQ(r.pop, c.pop);
        EXPECT_EQ(r.popSort(), c.popSort);
        EXPECT_EQ(r.rankSort(), c.rankSort);
        EXPECT_EQ(r.delta, c.delta);
        EXPECT_EQ(r.deltaSort(), c.deltaSort);
    }

    KWRow plain = row(R"({"term":"a","difficulty":33.5,"difficulty_model":30.5,"tags":["x","y"],"rank_day":"2026-11-02"})");
    EXPECT_EQ(plain.diffSort(), 33.5);
    EXPECT_EQ(plain.difficultyModel, 30.5);
    EXPECT_EQ(plain.tagsText, "x, y");
    EXPECT_EQ(plain.rankDay, "2026-11-02");
    KWRow bare = row(R"({"term":"a"})");
    // A missing difficulty sorts as -1, below a difficulty of 0.
    EXPECT_EQ(bare.diffSort(), -1.0);
    EXPECT_EQ(bare.leader, "");
    EXPECT_EQ(bare.note, "");
    EXPECT_TRUE(bare.tags.empty());
    EXPECT_TRUE(bare.spark.empty());
    EXPECT_FALSE(bare.best);
}

// The rows are held once: a list on show is positions over the same rows.
TEST(KWDerived, ShownListsShareTheRows) {
    KWDerived derived(board(R"([{"term":"b","rank":2},{"term":"a","rank":1},{"term":"c"}])"));
    KWRowList shown = derived.shown("", "", {{KWSort::Key::term, true}});
    EXPECT_EQ(ids(shown), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(shown.source(), derived.rows.source());
    // Compares addresses, not values: the first shown row must be the very object at position 1 of
    // the board, where "a" stands.
    EXPECT_EQ(&shown[0], &derived.rows[1]);
    EXPECT_EQ(&shown.front(), &*shown.begin());
    // Lists compare by their rows, whoever holds them.
    EXPECT_TRUE(shown == KWRowList(std::vector<KWRow>{derived.rows[1], derived.rows[0], derived.rows[2]}));
    // The same rows in another order are a different list.
    EXPECT_FALSE(shown == derived.rows);
    EXPECT_TRUE(derived.shown("zzz", "", {}).empty());
    EXPECT_TRUE(KWRowList().empty());
}

TEST(KWRow, SparklineAndBest) {
    // 45 points: the best of all (2 at point 3) is outside the last 30.
    std::vector<std::optional<int>> long45(45, 40);
    // Index 2 is point 3. With 45 points the window of 30 begins at index 45 - 30 = 15, so this
    // better rank must not affect the result.
    long45[2] = 2;
    long45[15] = 7;   // point 16, the first of the window
    long45[44] = std::nullopt;
    KWRow r = row(R"({"term":"a","rank":12,"history":)" + history(long45) + "}");
    ASSERT_EQ(r.spark.size(), 30u);
    // A height is (rank - 1) / 99, so rank 7 gives 6/99. Rank 1 is at 0 and rank 100 at 1, which
    // means a smaller height is a better rank.
    EXPECT_EQ(r.spark.front(), 6.0 / 99.0);
    EXPECT_FALSE(r.spark.back());
    EXPECT_EQ(r.best, 7);
    // The spoken current rank comes from the row's own rank, 12. The last history point is null
    // here and has no say in it.
    EXPECT_EQ(r.historyAccessibility(), "Best #7, now #12");

    KWRow scale = row(R"({"term":"a","history":)" + history({1, 50, 100, 250, std::nullopt, 0, -7, 2147483647}) + "}");
    // Heights are clamped to 0 through 1: rank 250 gives 1, and ranks 0 and -7 give 0. A null
    // point stays a gap and keeps its position.
    const std::vector<std::optional<double>> expected = {0.0, 49.0 / 99.0, 1.0, 1.0, std::nullopt, 0.0, 0.0, 1.0};
    EXPECT_EQ(scale.spark, expected);
    EXPECT_EQ(KWSpark::Heights(scale.spark), expected);
    EXPECT_EQ(scale.spark[1], 49.0 / 99.0);
    // The best rank is the plain minimum of the window, taken before any clamping, so -7 is kept
    // as it stands.
    EXPECT_EQ(scale.best, -7);

    struct Case {
        const char* name;
        std::string json;
        const char* spoken;
    };
    // A current rank alone is not enough for a sentence: without a ranked point in the history the
    // text is "No rank history", even for a row at rank 4.
    const Case spoken[] = {
        {"best and rank", R"({"term":"a","rank":7,"history":)" + history({9, 3, 7}) + "}", "Best #3, now #7"},
        {"best, unranked now", R"({"term":"a","history":)" + history({3, std::nullopt}) + "}", "Best #3, now unranked"},
        {"no ranked point", R"({"term":"a","rank":4,"history":)" + history({std::nullopt}) + "}", "No rank history"},
        {"no history", R"({"term":"a","rank":4})", "No rank history"},
    };
    for (const auto& c : spoken) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row(c.json).historyAccessibility(), c.spoken);
    }
}

TEST(KWDerived, Statistics) {
    struct Case {
        const char* name;
        KWBoard board;
        KWStats stats;
    };
    // In the mixed case ranks 1 and 10 count as top 10, while 11 and 0 do not. Of the week-ago
    // ranks 12, 10 and 0, one qualifies. Term d is the one without a rank. Two terms have a
    // pop100, measured or not, and three have none. The week-ago count is empty, not 0, when no
    // term has a week-ago rank. The newest day comes from the stale block if it names one, even
    // when a term's day is later; otherwise it is the latest non-empty term day.
    const Case cases[] = {
        {"no terms", board("null"), KWStats{}},
        {"empty terms", board("[]"), KWStats{}},
        {"stale day without terms", board("[]", R"(,"stale":{"newest_rank_day":"2026-11-15"})"),
         KWStats{0, 0, std::nullopt, 0, 0, 0, 0, "2026-11-15"}},
        {"mixed",
         board(R"([{"term":"a","rank":1,"rank_7d":12,"rank_day":"2026-11-03","popularity":{"pop100":30}},
                   {"term":"b","rank":10,"rank_7d":10,"rank_day":"2026-11-05","popularity":{"pop100":5,"measured":false}},
                   {"term":"c","rank":11,"rank_day":"","popularity":{"month":"x"}},
                   {"term":"d","rank_day":"2026-11-04"},
                   {"term":"e","rank":0,"rank_7d":0}])"),
         KWStats{5, 2, 1, 1, 1, 2, 3, "2026-11-05"}},
        {"no place in the results is not the top 10",
         board(R"([{"term":"a","rank":-1,"rank_7d":-4},{"term":"b","rank":0,"rank_7d":3}])"),
         KWStats{2, 0, 1, 0, 0, 0, 2, std::nullopt}},
        {"stale day wins over term days",
         board(R"([{"term":"a","rank_day":"2026-12-01"}])", R"(,"stale":{"newest_rank_day":"2026-11-15"})"),
         KWStats{1, 0, std::nullopt, 0, 1, 0, 1, "2026-11-15"}},
        {"stale without its day", board(R"([{"term":"a","rank_day":"2026-10-01"}])", R"(,"stale":{"age_days":3})"),
         KWStats{1, 0, std::nullopt, 0, 1, 0, 1, "2026-10-01"}},
        {"only empty days", board(R"([{"term":"a","rank_day":""}])"), KWStats{1, 0, std::nullopt, 0, 1, 0, 1, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KWDerived derived(c.board);
        EXPECT_EQ(derived.stats, c.stats);
        // Each term falls on exactly one side of this split, so the two counts must add up to the
        // total in every case.
        EXPECT_EQ(derived.stats.synced + derived.stats.waiting, derived.stats.tracked);
    }

    // A board without a list must give empty collections, not an error.
    KWDerived none(board("null"));
    EXPECT_TRUE(none.rows.empty() && none.tags.empty() && none.seeds.empty() && none.tracked().empty());
    EXPECT_FALSE(none.hasNotes);
}

// The Top 10 tile and the sidebar's count read the same database: they
// count the same keywords, whatever their latest rank holds.
TEST(KWDerived, TheTopTenTileCountsWhatTheSidebarCounts) {
    // The latest row of a keyword decides, even when its rank is NULL: "three then none" does not
    // fall back to its earlier 3. "never" has no rank rows at all and is still one of the eight
    // tracked keywords.
    TestKit::TempDatabase db;
    db.seed(R"SQL(
INSERT INTO tracked (app_id, cc, term, added, source) VALUES
  ('1','us','one','d','manual'), ('1','us','ten','d','manual'), ('1','us','eleven','d','manual'),
  ('1','us','zero','d','manual'), ('1','us','below zero','d','manual'), ('1','us','three then none','d','manual'),
  ('1','us','twelve then four','d','manual'), ('1','us','never','d','manual');
INSERT INTO ranks (day, app_id, cc, term, rank, results) VALUES
  ('{day:-1}','1','us','one',1,100), ('{day:-1}','1','us','ten',10,100), ('{day:-1}','1','us','eleven',11,100),
  ('{day:-1}','1','us','zero',0,100), ('{day:-8}','1','us','zero',0,100), ('{day:-1}','1','us','below zero',-2,100),
  ('{day:-2}','1','us','three then none',3,100), ('{day:-1}','1','us','three then none',NULL,100),
  ('{day:-9}','1','us','twelve then four',12,100), ('{day:-1}','1','us','twelve then four',4,100);
)SQL");
    auto database = db.open();
    std::optional<KWList> board = KWListReader::read({"list", "1", "us"}, database.get());
    // Fatal, because the optional is dereferenced on the next line.
    ASSERT_TRUE(board);
    const KWStats stats = KWDerived(*board).stats;
    EXPECT_EQ(stats.tracked, 8);
    EXPECT_EQ(stats.top10, TopTen::counts({"1"}, {{"1", "us"}}, db.path()).at("1"));
    // The two sources could agree on a wrong number, so the count is also fixed: "one" at 1, "ten"
    // at 10 and "twelve then four" at 4.
    EXPECT_EQ(stats.top10, 3);
    EXPECT_EQ(stats.top1, 1);
    // A week ago: 0 and 12, neither in the top 10.
    EXPECT_EQ(stats.top10WeekAgo, 0);
}

TEST(KWDerived, TagsTrackedSeedsAndNotes) {
    KWDerived derived(board(R"([{"term":"apple","rank":4,"tags":["b","Z","a"]},
                                {"term":"banana","rank":2,"tags":["a","é"],"note":""},
                                {"term":"cherry","rank":2},
                                {"term":"date","tags":null},
                                {"term":"elder","rank":9,"note":"  "},
                                {"term":"apple","rank":6}])"));
    // Tags are listed once each and ordered by their bytes: capitals come before small letters,
    // and "é" follows all of ASCII.
    EXPECT_EQ(derived.tags, (std::vector<std::string>{"Z", "a", "b", "é"}));
    // Seeds run from the best rank down, and ties keep board order: banana and cherry share rank
    // 2, then apple follows at 4. Elder at 9 and the second apple at 6 are not included.
    EXPECT_EQ(derived.seeds, (std::vector<std::string>{"banana", "cherry", "apple"}));
    EXPECT_EQ(derived.tracked().at("apple"), 6);  // the later one wins
    // A tracked keyword without a rank keeps its key with an empty value, so a lookup can tell it
    // from a keyword that is not tracked.
    EXPECT_TRUE(derived.tracked().count("date"));
    EXPECT_FALSE(derived.tracked().at("date"));
    // Rows are not merged by keyword, so ids can repeat within a list.
    EXPECT_EQ(ids(derived.rows), (std::vector<std::string>{"apple", "banana", "cherry", "date", "elder", "apple"}));
    EXPECT_TRUE(derived.hasNotes);  // a note of blanks is still a note

    EXPECT_FALSE(KWDerived(board(R"([{"term":"a","note":""}])")).hasNotes);
    EXPECT_EQ(KWDerived(board(R"([{"term":"a","rank":3},{"term":"b"}])")).seeds, (std::vector<std::string>{"a"}));
}

TEST(KWDerived, ShownFiltersAndSorts) {
    KWDerived derived(board(R"([{"term":"foo bar","rank":30,"tags":["core"],"popularity":{"pop100":20}},
                                {"term":"other","rank":5,"note":"Big FOO here","tags":["Core"]},
                                {"term":"zeta","note":"watch weekly","rank":5,"popularity":{"pop100":60}},
                                {"term":"alpha","tags":["core"],"popularity":{"pop100":20}}])"));
    using K = KWSort::Key;
    struct Case {
        const char* name;
        std::string filter;
        std::string tag;
        std::vector<KWSort> sort;
        std::vector<std::string> expected;
    };
    // The text filter ignores case and searches the keyword and the note joined by a blank, which
    // is why "ta watch" finds zeta. Blanks, tabs and no-break spaces are trimmed from its ends,
    // but a line break stays and then matches nothing. The tag must match exactly, and both
    // filters apply together. In the last case no row has a delta, so all tie on the first key and
    // the descending term decides.
    const Case cases[] = {
        {"nothing: board order", "", "", {}, {"foo bar", "other", "zeta", "alpha"}},
        {"blanks, Foo and a tab", "  Foo\t", "", {}, {"foo bar", "other"}},
        {"blanks only", "   ", "", {}, {"foo bar", "other", "zeta", "alpha"}},
        {"no-break space trimmed", "\u00a0zeta\u00a0", "", {}, {"zeta"}},
        {"line break is kept", "zeta\n", "", {}, {}},
        {"keyword end and note start", "ta watch", "", {}, {"zeta"}},
        {"a note-less row reads keyword and blank", "alpha ", "", {}, {"alpha"}},
        {"tag is case-sensitive", "", "CORE", {}, {}},
        {"tag then text", "foo", "core", {}, {"foo bar"}},
        {"rank ascending, ties keep order", "", "", {{K::rank, true}}, {"other", "zeta", "foo bar", "alpha"}},
        {"pop descending then term", "", "", {{K::pop, false}, {K::term, true}}, {"zeta", "alpha", "foo bar", "other"}},
        {"delta ascending: no change first", "", "", {{K::delta, true}, {K::term, false}},
         {"zeta", "other", "foo bar", "alpha"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(derived.shown(c.filter, c.tag, c.sort)), c.expected);
    }
}

TEST(KWDay, ShortLabels) {
    Fakes::FakeClock clock(std::chrono::sys_days{std::chrono::year{2026} / 11 / 15} + std::chrono::hours(12));
    // Declared after the clock it refers to, so it is destroyed first and never outlasts it.
    Clock::Scoped scoped(clock);
    EXPECT_EQ(KWDay::iso(), "2026-11-15");
    EXPECT_EQ(KWDay::shortLabel("2026-11-15"), "today");
    // Text that cannot be read as a day is returned unchanged, while a missing day gives no label.
    EXPECT_EQ(KWDay::shortLabel("not a day"), "not a day");
    EXPECT_FALSE(KWDay::shortLabel(std::nullopt));
    const auto other = KWDay::shortLabel("2026-11-14");
    ASSERT_TRUE(other);
    // Looks for the day number alone and leaves the month's wording and the order of the parts
    // open.
    EXPECT_NE(other->find("14"), std::string::npos);
    // The label leaves out the year.
    EXPECT_EQ(other->find("2026"), std::string::npos);
}

}  // namespace
