/*
 * Checks the pure calculations behind the ratings board: sorting, ranks, growth, bar and chart
 * geometry, texts and column widths. Rows are built by hand with small helpers, so no engine,
 * model or widget takes part. Most tests walk a table of cases and name the current one in a
 * trace, so a failure tells which case broke. Several results build on each other: weekly growth
 * decides the growth rank and the growth scale, and the scales in turn set the lengths of the
 * bars.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "boards/ratings/RatingsRules.h"

namespace {

using namespace RatingsRules;
using I = std::optional<std::int64_t>;

// Builds a row from the values that matter to a case. Left-out gains are missing rather than zero,
// the average defaults to 4.0, and day and history stay unset.
RivalRow row(std::string id, I count, I week = std::nullopt, I month = std::nullopt, std::optional<double> avg = 4.0,
             bool ours = false) {
    RivalRow r;
    r.appId = std::move(id);
    r.ours = ours;
    r.count = count;
    r.count7d = week;
    r.count30d = month;
    r.avg = avg;
    return r;
}

std::vector<std::string> ids(const std::vector<RivalRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.appId);
    return out;
}

// Makes history entries without an average. A nullopt count stands for a day on which no count is
// known.
std::vector<RatingPoint> history(std::initializer_list<std::pair<const char*, I>> points) {
    std::vector<RatingPoint> out;
    for (const auto& [day, count] : points) out.push_back({day, std::nullopt, count});
    return out;
}

TEST(RatingsRules, SortsRivalsStablyWithMissingValuesLast) {
    // The ties are deliberate: b and c share a count and an average, d and f share a weekly gain.
    // Our own row must not appear in any result, although its count of 500 is the highest.
    const std::vector<RivalRow> rows = {
        row("ours", 500, 40, 80, 4.9, true),
        row("a", 100, std::nullopt, std::nullopt, std::nullopt),
        row("b", 300, -3, 10, 4.5),
        row("c", 300, 0, 5, 4.5),
        row("d", 50, 12, 20, 3.0),
        row("e", std::nullopt, std::nullopt, std::nullopt, 4.7),
        row("f", 80, 12, 12, 4.8),
    };
    struct Case {
        RatingsSort sort;
        std::vector<std::string> order;
    } cases[] = {
        // A loss below a gain of 0; no weekly change after every change; ties in reply order.
        {RatingsSort::week, {"d", "f", "c", "b", "a", "e"}},
        // Equal counts keep reply order; a missing count counts as 0.
        {RatingsSort::count, {"b", "c", "a", "f", "d", "e"}},
        // A missing average counts as 0.
        {RatingsSort::stars, {"f", "e", "b", "c", "d", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sortLabel(c.sort).toStdString());
        EXPECT_EQ(ids(sortedRivals(rows, c.sort)), c.order);
    }
}

// A rank is one more than the number of rows that are strictly better, so equal values share it
// and the next lower value skips a place.
TEST(RatingsRules, EqualValuesShareARank) {
    struct Case {
        const char* name;
        std::vector<RivalRow> rows;
        std::optional<int> stars;
        // Rows with a count above zero. The average plays no part: the last case counts both rows
        // although ours has none.
        std::size_t rated;
        // Our row without a growth value ranks behind those that have one. In "ours unrated" both
        // rivals grew by 1 on 9, which puts ours third.
        int growth;
    } cases[] = {
        {"tie at the top", {row("o", 100, 10, 10, 4.5, true), row("r", 200, 20, 20, 4.5)}, 1, 2, 1},
        {"one above, two equal below",
         {row("o", 110, 10, 10, 4.0, true), row("r1", 220, 20, 20, 4.0), row("r2", 100, 50, 50, 4.8)}, 2, 3, 2},
        // An unrated rival takes no place in the stars rank.
        {"rival without ratings", {row("o", 100, 0, 0, 4.2, true), row("r", 0, 0, 0, 4.9)}, 1, 1, 1},
        // Ours without ratings: no stars rank rather than #3 of 2.
        {"ours unrated", {row("o", 0, 0, 0, 0.0, true), row("r1", 10, 1, 1, 4.0), row("r2", 10, 1, 1, 4.1)},
         std::nullopt, 2, 3},
        {"ours without average", {row("o", 10, 0, 0, std::nullopt, true), row("r1", 10, 0, 0, 4.0)}, std::nullopt, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Our row is the first in each case. In the second case just the 4.8 is above our 4.0,
        // which makes it 2; the equal 4.0 does not count against us.
        EXPECT_EQ(starsRank(c.rows, c.rows.front()), c.stars);
        EXPECT_EQ(rated(c.rows).size(), c.rated);
        EXPECT_EQ(growthRank(c.rows, c.rows.front()), c.growth);
    }
}

// Growth is the weekly gain as a percentage of the count a week earlier, which is the count less
// the gain. 110 with a gain of 10 had 100 before, so 10%. A base of zero, as in 100 and 100, or
// below zero, as in 5 and 6, gives no value.
TEST(RatingsRules, WeeklyGrowthNeedsARatingAWeekEarlier) {
    struct Case {
        I count, week;
        std::optional<double> growth;
    } cases[] = {
        {110, 10, 10.0}, {100, 100, std::nullopt}, {101, 100, 10000.0}, {90, -10, -10.0},
        {std::nullopt, 5, std::nullopt}, {100, std::nullopt, std::nullopt}, {5, 6, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count.value_or(-1) << " " << c.week.value_or(-1));
        const auto growth = weeklyGrowth(row("x", c.count, c.week));
        // An ASSERT, because the next line reads both optionals once growth has a value.
        ASSERT_EQ(growth.has_value(), c.growth.has_value());
        if (growth) EXPECT_DOUBLE_EQ(*growth, *c.growth);
    }
}

// The three maxima divide bar lengths, so each has a floor of 1 that keeps an empty or flat table
// from dividing by zero.
TEST(RatingsRules, ScalesOfTheTable) {
    struct Case {
        const char* name;
        std::vector<RivalRow> rows;
        std::int64_t maxAbs;
        double cMaxLog;
        double growthTop;
    } cases[] = {
        {"no gains", {row("a", 7, 0), row("b", 3)}, 1, 1, 1},
        // A fall over 30 days adds nothing; a fall over 7 days counts by its size.
        {"falls", {row("a", 1000, -40, -90), row("b", 20, 5, 30)}, 40, 3, std::ceil(5.0 / 15 * 100)},
        {"no counts", {row("a", std::nullopt, 3, 3)}, 3, 1, 1},
        {"small growth", {row("a", 11, 0, 0), row("b", 9, 0, 2)}, 2, std::log10(11.0), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In "falls" the weekly -40 counts as 40 and beats the gains of 5 and 30, while the
        // monthly -90 is ignored.
        EXPECT_EQ(maxAbs(c.rows), c.maxAbs);
        // The scale is the base 10 logarithm of the largest count: 1000 gives 3. A largest count
        // of 7 would give about 0.85 and is raised to 1.
        EXPECT_DOUBLE_EQ(cMaxLog(c.rows), c.cMaxLog);
        // Row b went from 15 to 20, a growth of 33.3%, and the top of the scale is rounded up to
        // 34.
        EXPECT_DOUBLE_EQ(growthScaleTop(c.rows), c.growthTop);
    }
}

TEST(RatingsRules, BarsStayInsideTheirTracks) {
    struct Case {
        RivalRow row;
        std::int64_t maxAbs;
        double fraction;  // of a cMaxLog of 3
        double month, week;
        bool loss;
    } cases[] = {
        {row("a", 1000, 50, 100), 100, 1.0, 140, 70, false},
        {row("b", 1, 0, 0), 100, 0.0, 0, 0, false},
        {row("c", 0, 0, 0), 100, 0.0, 0, 0, false},
        // A tiny gain still shows 2 points; a fall is drawn by its size.
        {row("d", 10, -1, -5), 1000, 1.0 / 3, 0, 2, true},
        {row("e", 100, 1, 1), 1000, 2.0 / 3, 2, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.appId);
        // Counts are drawn on a logarithmic scale, so 10 of a possible 1000 fills a third of the
        // track. A count of 0 has no logarithm and is drawn as 0, the same as a count of 1.
        EXPECT_DOUBLE_EQ(countFraction(c.row, 3), c.fraction);
        // The length is the gain divided by maxAbs times the track of 140: 50 of 100 gives 70. A
        // gain of 1 in 1000 would be 0.14 and is raised to 2, but zero stays zero.
        const GainBars bars = gainBars(c.row, c.maxAbs, 140);
        // A monthly fall gets no bar at all, unlike a weekly one, which is drawn by size and
        // flagged as a loss.
        EXPECT_DOUBLE_EQ(bars.month, c.month);
        EXPECT_DOUBLE_EQ(bars.week, c.week);
        EXPECT_EQ(bars.weekLoss, c.loss);
    }
}

// The date is seven days after the first history day, or after the row's own day if there is no
// history, or after today if no day can be read. There is no date once the row has at least two
// entries and a weekly growth.
TEST(RatingsRules, CollectingUntilTheFirstWeeklyChange) {
    // A fixed day keeps the results independent of the clock.
    const QDate today(2026, 3, 20);
    auto make = [](std::vector<RatingPoint> points, std::optional<std::string> day, I count, I week) {
        RivalRow r = row("x", count, week);
        // An empty list leaves the history unset, which is how the cases without any history are
        // made.
        if (!points.empty()) r.history = std::move(points);
        r.day = std::move(day);
        return r;
    };
    struct Case {
        const char* name;
        RivalRow row;
        std::optional<QDate> until;
    } cases[] = {
        {"history and growth", make(history({{"2026-03-01", 90}, {"2026-03-19", 100}}), "2026-03-19", 100, 10),
         std::nullopt},
        // One entry: collecting even with a weekly change.
        {"one entry", make(history({{"2026-03-14", 100}}), "2026-03-14", 100, 10), QDate(2026, 3, 21)},
        {"no growth yet", make(history({{"2026-03-10", 5}, {"2026-03-19", 5}}), "2026-03-19", 5, 5), QDate(2026, 3, 17)},
        {"row day", make({}, "2026-02-27", 5, std::nullopt), QDate(2026, 3, 6)},
        {"unreadable days", make(history({{"14/03/2026", 5}}), "soon", 5, std::nullopt), QDate(2026, 3, 27)},
        {"nothing", make({}, std::nullopt, 5, std::nullopt), QDate(2026, 3, 27)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In "no growth yet" the count and the weekly gain are both 5, so the base is zero and
        // there is no growth. Collecting then runs from 2026-03-10 to 2026-03-17.
        EXPECT_EQ(collectingUntil(c.row, today), c.until);
    }
}

// The same number in three forms: with a sign, without one, and as words for a screen reader.
// Small values such as 0.5 keep two decimals, larger ones such as 3 get one.
TEST(RatingsRules, PercentAndCountTexts) {
    struct Case {
        double x;
        const char* pct;
        const char* growth;
        const char* spoken;
    } cases[] = {
        {12.34, "+12.3%", "12.3%", "Up 12.3%"},   {0.5, "+0.50%", "0.50%", "Up 0.50%"},
        {0, "0.00%", "0%", "No change"},           {-3, "-3.0%", "3.0%", "Down 3.0%"},
        {-0.25, "-0.25%", "0.25%", "Down 0.25%"}, {-12.34, "-12.3%", "12.3%", "Down 12.3%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(pct(c.x).toStdString(), c.pct);
        // The sign is dropped here, so 3 and -3 read alike and the direction must be shown by
        // other means.
        EXPECT_EQ(growthText(c.x).toStdString(), c.growth);
        EXPECT_EQ(growthAccessible(c.x).toStdString(), c.spoken);
    }
    // Not a number passes through as text and gets no plus sign.
    EXPECT_EQ(pct(std::numeric_limits<double>::quiet_NaN()).toStdString(), "nan%");

    struct Count {
        std::int64_t value;
        const char* text;
    } counts[] = {{0, "0"}, {1, "+1"}, {12345, "+12,345"}, {-4, "-4"}, {-1200, "-1,200"}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.value);
        // Zero carries no sign, and thousands are grouped.
        EXPECT_EQ(signedCount(c.value).toStdString(), c.text);
    }
    // A chip's count and its period: "+7 in 7 days", never "+7 7 d", which reads as +77.
    struct Chip {
        // A missing gain becomes a dash, so it cannot be mistaken for a week without change, which
        // shows 0.
        std::optional<std::int64_t> value;
        int days;
        std::string count, period;
    } chips[] = {{7, 7, "+7", "in 7 days"},
                 {0, 7, "0", "in 7 days"},
                 {std::nullopt, 7, "\u2013", "in 7 days"},
                 {-4, 30, "-4", "in 30 days"},
                 {1234, 30, "+1,234", "in 30 days"}};
    for (const auto& c : chips) {
        SCOPED_TRACE(c.count + " " + c.period);
        const GainChip chip = gainChip(c.value, c.days);
        EXPECT_EQ(chip.count.toStdString(), c.count);
        EXPECT_EQ(chip.period.toStdString(), c.period);
    }
    EXPECT_EQ(rankText(2, 7, false).toStdString(), "#2 of 7");
    // The short form also leaves the total ungrouped: 1000, not 1,000.
    EXPECT_EQ(rankText(12, 1000, true).toStdString(), "#12/1000");
    EXPECT_EQ(emptyTitle("us").toStdString(), "No ratings in United States yet");
    // A code with no known country name is shown in capitals instead.
    EXPECT_EQ(emptyTitle("xx").toStdString(), "No ratings in XX yet");
    // In the compact width the flag stands alone, without the name.
    EXPECT_EQ(place("de", WidthClass::compact).toStdString(), "🇩🇪");
    EXPECT_EQ(place("de", WidthClass::medium).toStdString(), "🇩🇪 Germany");
}

// The position is the share of the span that lies below the value, cut to the track: 4.25 between
// 3.5 and 5 is half of 1.5, so 50 of 100. Values outside the span stick to the nearer end, and a
// NaN in value or lo lands at 0.
TEST(RatingsRules, DotStripPositions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value, lo, hi, x;
    } cases[] = {
        {4.25, 3.5, 5, 50},  {3.2, 3.5, 5, 0},  {5.0, 3.5, 5, 100}, {0, 3.5, 5, 0},
        // hi == lo: a span of 0.0001, so equal sits left and anything larger right.
        {2, 2, 2, 0},        {2.00005, 2, 2, 50}, {3, 2, 2, 100},
        // hi below lo keeps the tiny span too.
        {2, 3, 1, 0},
        {nan, 0, 1, 0},      {nan, 2, 2, 0},    {1, nan, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.lo << ".." << c.hi);
        // A near match is needed because 2.00005 divided by the tiny span is not exact in floating
        // point.
        EXPECT_NEAR(dotX(c.value, c.lo, c.hi, 100), c.x, 1e-6);
    }
}

TEST(RatingsRules, AreaLineCoordinates) {
    // The points keep 3 free at the sides and 6 at top and bottom, so x runs from 3 to 103 and y
    // from 50 up to 6.
    const QSizeF box(106, 56);
    struct Case {
        const char* name;
        std::vector<std::int64_t> points;
        // The smallest count lies at the bottom and the largest at the top. For 1500 between 1000
        // and 3000 the share is a quarter of the height of 44, or 11, which gives 50 - 11 = 39. A
        // single point sits at the left edge, and a flat line stays at the bottom.
        std::vector<QPointF> at;
        const char* help;
    } cases[] = {
        {"none", {}, {}, ""},
        {"single", {42}, {{3, 50}}, "42 → 42"},
        {"flat", {7, 7, 7}, {{3, 50}, {53, 50}, {103, 50}}, "7 → 7"},
        {"rising", {1000, 1500, 3000}, {{3, 50}, {53, 39}, {103, 6}}, "1,000 → 3,000"},
        // Span below 1 counts as 1: neighbours one apart reach the top.
        {"one apart", {5, 6}, {{3, 50}, {103, 6}}, "5 → 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = areaPoints(c.points, box);
        // The loop below indexes both lists, so a different size has to stop the test first.
        ASSERT_EQ(at.size(), c.at.size());
        for (std::size_t i = 0; i < at.size(); ++i) {
            EXPECT_NEAR(at[i].x(), c.at[i].x(), 1e-9);
            EXPECT_NEAR(at[i].y(), c.at[i].y(), 1e-9);
        }
        // The help text names the first and the last count, not the smallest and the largest.
        EXPECT_EQ(areaHelp(c.points).toStdString(), c.help);
    }
}

TEST(RatingsRules, HistoryCountsAndColumns) {
    RivalRow r = row("x", 10);
    // A row without any history yields an empty list.
    EXPECT_TRUE(historyCounts(r).empty());
    r.history = history({{"d1", 1}, {"d2", std::nullopt}, {"d3", 3}, {"d4", 4}, {"d5", 5}, {"d6", 6}, {"d7", 7},
                         {"d8", 8}, {"d9", 9}, {"d10", std::nullopt}});
    EXPECT_EQ(historyCounts(r), (std::vector<std::int64_t>{1, 3, 4, 5, 6, 7, 8, 9}));
    // The last 8 entries, those without a count skipped.
    EXPECT_EQ(recentCounts(r), (std::vector<std::int64_t>{3, 4, 5, 6, 7, 8, 9}));
    struct Chart {
        std::vector<std::int64_t> counts;
        bool shown;
    } charts[] = {{{}, false}, {{5}, false}, {{5, 5, 5}, false}, {{5, 5, 6}, true}, {{6, 5}, true}};
    for (const auto& c : charts) {
        SCOPED_TRACE(c.counts.size());
        // A chart needs at least two counts that are not all equal; a fall is as good as a rise.
        EXPECT_EQ(showsCountChart(c.counts), c.shown);
    }
    struct Width {
        WidthClass wc;
        double gainBar, ratings, history, appMin;
    } widths[] = {{WidthClass::wide, 140, 200, 120, 160},
                  {WidthClass::medium, 70, 150, 0, 110},
                  {WidthClass::compact, 60, 0, 0, 110}};
    for (const auto& c : widths) {
        // The enum is cast because a trace message prints the plain number.
        SCOPED_TRACE(int(c.wc));
        EXPECT_EQ(gainBarWidth(c.wc), c.gainBar);
        EXPECT_EQ(columns(c.wc).ratings, c.ratings);
        // History gets a width of 0 from medium downwards, and the ratings column does so at
        // compact.
        EXPECT_EQ(columns(c.wc).history, c.history);
        EXPECT_EQ(columns(c.wc).appMin, c.appMin);
    }
    // The bar takes just part of its column: 100 of 200 at wide and 94 of 150 at medium.
    EXPECT_EQ(ratingsBarWidth(WidthClass::wide), 100);
    EXPECT_EQ(ratingsBarWidth(WidthClass::medium), 94);
}

}  // namespace
