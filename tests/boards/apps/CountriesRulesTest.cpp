/*
 * Exercises the rules behind the table of all countries: which rows a search keeps, how they sort,
 * what the texts say, and how columns and visible rows are laid out. Small builders make rows and
 * wrap them in a feed, and the cases compare plain return values, so no window or engine is
 * needed. Optional fields matter throughout: an absent number sorts below a 0, yet counts as 0 in
 * the totals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QLocale>

#include "boards/apps/CountriesRules.h"

namespace {

using Codes = std::vector<std::string>;
using AllCountries::Col;

// Trailing arguments left out stay absent, which the rules tell apart from 0; pass an explicit 0
// where a known zero is meant.
CountryRow row(std::string cc, std::int64_t keywords, std::optional<std::int64_t> top10 = {},
               std::optional<std::int64_t> entered = {}, std::optional<std::int64_t> left = {},
               std::optional<std::int64_t> ratings = {}) {
    CountryRow r;
    r.cc = std::move(cc);
    r.keywords = keywords;
    r.top10 = top10;
    r.entered = entered;
    r.left = left;
    r.ratings = ratings;
    // Tests for presence, not value: a row with 0 ratings still gets stars.
    if (ratings) r.stars = 4.5;
    return r;
}

CountriesFeed feedOf(std::vector<CountryRow> rows) {
    CountriesFeed feed;
    feed.ok = true;
    feed.rows = std::move(rows);
    return feed;
}

// Reduces rows to their codes, so one comparison covers both which rows remain and in what order.
Codes codes(const std::vector<CountryRow>& rows) {
    Codes out;
    for (const auto& r : rows) out.push_back(r.cc);
    return out;
}

TEST(AllCountriesRows, SearchMatchesWholeCodesOrPartsOfTheEnglishName) {
    // The rows are already in falling keyword order, so under that sort the expected lists keep
    // feed order and differ just by what the search removes.
    const auto feed = feedOf({row("us", 50), row("de", 40), row("au", 30), row("gb", 20), row("fr", 10)});
    // Case and outer blanks don't count: " DE " finds de, and three blanks act like no query.
    // "ger" is no code and matches through Germany.
    struct Case {
        std::string query;
        Codes expected;
    } cases[] = {
        {"", {"us", "de", "au", "gb", "fr"}},
        {"   ", {"us", "de", "au", "gb", "fr"}},
        {" DE ", {"de"}},
        {"ger", {"de"}},
        // No code is "d"; United States and United Kingdom have a d, Germany has none.
        {"d", {"us", "gb"}},
        // The code us and Australia, whose name holds "us".
        {"us", {"us", "au"}},
        {"u", {"us", "au", "gb"}},
        {"Fr", {"fr"}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("query '" + c.query + "'");
        EXPECT_EQ(codes(AllCountries::rows(feed, c.query, "keywords", false)), c.expected);
    }
}

TEST(AllCountriesRows, MissingValuesSortBelowZeroAndTiesGoByKeywords) {
    // Reply order: us, de, fr, gb.
    const auto feed = feedOf({
        row("us", 50, std::nullopt, std::nullopt, std::nullopt, 5),  // no rank day at all
        row("de", 40, 3, 1, std::nullopt, 100),                       // entered without a left count
        row("fr", 20, 0, 0, 2),                                       // a net loss, no ratings
        row("gb", 20, std::nullopt, 0, 0, 0),                         // no movement, ratings 0
    });
    // The week key is entered minus left, with an absent left taken as 0: de has 1, gb 0, fr -2,
    // and us none because entered is absent. The name sort uses English names, so France comes
    // before Germany although de comes before fr.
    struct Case {
        std::string sort;
        bool asc;
        Codes expected;
    } cases[] = {
        {"keywords", false, {"us", "de", "fr", "gb"}},
        {"keywords", true, {"fr", "gb", "de", "us"}},
        // Without top10 below a 0; equal keys by keywords, more first, both ways.
        {"top10", false, {"de", "fr", "us", "gb"}},
        {"top10", true, {"us", "gb", "fr", "de"}},
        // No rank a week ago last when descending; a net loss below no change.
        {"week", false, {"de", "gb", "fr", "us"}},
        {"week", true, {"us", "fr", "gb", "de"}},
        {"ratings", false, {"de", "us", "gb", "fr"}},
        {"ratings", true, {"fr", "gb", "us", "de"}},
        {"name", true, {"fr", "de", "gb", "us"}},
        {"name", false, {"us", "gb", "de", "fr"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sort + (c.asc ? " ascending" : " descending"));
        // fr and gb both have 20 keywords. With nothing left to separate them they keep reply
        // order in both directions, so the sort must be stable and ascending is not simply the
        // descending list reversed.
        EXPECT_EQ(codes(AllCountries::rows(feed, "", c.sort, c.asc)), c.expected);
    }
}

TEST(AllCountriesRows, HeadClicksFlipTheActiveColumnOrStartANewOne) {
    // clickHead changes both variables in place and they carry over from case to case, so the
    // order of the cases matters. A new column starts ascending for name and descending for the
    // number columns clicked here; a second click on the same column flips it.
    std::string sort = "keywords";
    bool asc = false;
    struct Case {
        Col click;
        std::string sort;
        bool asc;
    } cases[] = {
        {Col::name, "name", true},   {Col::name, "name", false},       {Col::top10, "top10", false},
        {Col::top10, "top10", true}, {Col::keywords, "keywords", false}, {Col::ratings, "ratings", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sort);
        AllCountries::clickHead(sort, asc, c.click);
        EXPECT_EQ(sort, c.sort);
        EXPECT_EQ(asc, c.asc);
    }
}

TEST(AllCountriesTexts, FooterCount) {
    // When all countries are shown the count stands alone, singular at 1. When some are hidden
    // both numbers appear, with the plural even for 1 of 2.
    struct Case {
        std::size_t shown, total;
        QString expected;
    } cases[] = {
        {2, 5, "2 of 5 countries"}, {0, 3, "0 of 3 countries"}, {1, 1, "1 country"},
        {5, 5, "5 countries"},      {0, 0, "0 countries"},      {1, 2, "1 of 2 countries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(AllCountries::footerCount(c.shown, c.total), c.expected);
    }
}

TEST(AllCountriesTexts, RowTooltipSumsTheRowUp) {
    // An absent entered count gives the "no rank a week ago" wording, while an absent left count
    // beside a known entered one reads as 0 out. An absent top10 also reads as 0.
    struct Case {
        CountryRow r;
        QString expected;
    } cases[] = {
        {row("de", 40, 3, 1),
         "Germany · 40 keywords, 3 in the top 10 · this week 1 in, 0 out · click to switch to Germany"},
        {row("fr", 1234, std::nullopt),
         "France · 1234 keywords, 0 in the top 10 · no rank a week ago · click to switch to France"},
        {row("us", 7, 2, 0, 4), "United States · 7 keywords, 2 in the top 10 · this week 0 in, 4 out · click to "
                                "switch to United States"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r.cc);
        EXPECT_EQ(AllCountries::tip(c.r), c.expected);
    }
}

TEST(AllCountriesTexts, RankDayAndTileWords) {
    // The expected month names are English, so the default locale is fixed instead of taken from
    // the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A missing day becomes a dash, and text that can't be read as a date comes back unchanged.
    struct Case {
        std::optional<std::string> day;
        QString expected;
    } cases[] = {{std::nullopt, "–"}, {"2025-03-05", "Mar 5"}, {"2024-12-31", "Dec 31"}, {"soon", "soon"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(AllCountries::day(c.day), c.expected);
    }
    EXPECT_EQ(AllCountries::keywordsIn(1), "keywords in 1 country");
    EXPECT_EQ(AllCountries::keywordsIn(0), "keywords in 0 countries");
}

TEST(AllCountriesTiles, TotalsCountEveryRowOfTheFeed) {
    struct Case {
        std::string name;
        std::vector<CountryRow> rows;
        // The percentage is the top-10 share of all keywords. In the third case the row without
        // top10 still adds its 30 keywords, so 3 of 40 is 7.5 % and rounds to 8. With no keywords
        // the share is 0 instead of a division by zero.
        std::int64_t keywords, top10, entered, left, percent;
    } cases[] = {
        {"empty", {}, 0, 0, 0, 0, 0},
        // 1 of 8 is 12.5 %, rounded away from zero.
        {"half rounds up", {row("de", 8, 1, 2, 1)}, 8, 1, 2, 1, 13},
        {"absent counts 0", {row("de", 10, 3, 1), row("us", 30, std::nullopt)}, 40, 3, 1, 0, 8},
        {"no keywords", {row("de", 0, 0, 0, 0)}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = AllCountries::totals(feedOf(c.rows));
        EXPECT_EQ(t.keywords, c.keywords);
        EXPECT_EQ(t.top10, c.top10);
        EXPECT_EQ(t.entered, c.entered);
        EXPECT_EQ(t.left, c.left);
        EXPECT_EQ(t.percent(), c.percent);
        EXPECT_EQ(t.countries, std::int64_t(c.rows.size()));
    }
}

TEST(AllCountriesTable, ScalesSecondLinesAndBarFills) {
    // Both scales are at least 1, so dividing by them stays defined for an empty feed.
    EXPECT_EQ(AllCountries::kwMax(feedOf({})), 1);
    EXPECT_EQ(AllCountries::mvMax(feedOf({})), 1);
    const auto feed = feedOf({row("de", 40, 3, 2, 5), row("us", 70, 1, 6)});
    EXPECT_EQ(AllCountries::kwMax(feed), 70);
    // The scale is the largest single entered or left count, here 6, and not a row's sum, which
    // would be 2 + 5 = 7 for de.
    EXPECT_EQ(AllCountries::mvMax(feed), 6);

    using M = AllCountries::Movement;
    // Only an absent entered count means there was no rank a week ago. With entered at 0, a left
    // count of 0 or none is no movement, while a left count of 1 already is.
    struct Line {
        CountryRow r;
        M movement;
        QString longForm, shortForm;
    } lines[] = {
        {row("de", 1, 1), M::noRankWeekAgo, "No rank a week ago", "No rank last week"},
        {row("de", 1, 1, 0, 0), M::none, "No movement this week", "No movement"},
        {row("de", 1, 1, 0), M::none, "No movement this week", "No movement"},
        {row("de", 1, 1, 0, 1), M::moves, "", ""},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.longForm.toStdString());
        EXPECT_EQ(AllCountries::movement(c.r), c.movement);
        EXPECT_EQ(AllCountries::subtitle(c.movement, true), c.longForm);
        EXPECT_EQ(AllCountries::subtitle(c.movement, false), c.shortForm);
    }

    // Fills are measured on a track 100 wide. A positive fraction gets at least 3, so 0.001 gives
    // 3 and not 0.1; anything above 1 stops at the full track, and negative or NaN fractions draw
    // nothing.
    struct Fill {
        double fraction, expected;
    } fills[] = {{0, 0}, {-1, 0}, {std::nan(""), 0}, {0.001, 3}, {0.5, 50}, {1, 100}, {2.5, 100}};
    for (const auto& c : fills) {
        SCOPED_TRACE(c.fraction);
        EXPECT_DOUBLE_EQ(AllCountries::trackFill(c.fraction, 100), c.expected);
    }
}

TEST(AllCountriesTable, ColumnsFillTheTableInProportion) {
    struct Case {
        const char* name;
        // The board's width picks the layout, and the table's own width is what the columns share
        // out. A board of 1000 is already wide, one of 900 is not.
        double width, boardWidth;
        bool wide;
        double least[5];  // the week column's 0: none
        double spacing;
    };
    const Case cases[] = {
        {"wide board", 1354, 1400, true, {200, 150, 170, 150, 160}, 16},
        {"narrower board", 856, 900, false, {190, 120, 112, 0, 150}, 12},
        {"wide at its edge", 956, 1000, true, {200, 150, 170, 150, 160}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AllCountries::Columns columns = AllCountries::columns(c.width, c.boardWidth);
        EXPECT_EQ(columns.wide, c.wide);
        EXPECT_EQ(columns.has(3), c.wide);
        // The last column ends at the table's margin: no empty right side.
        EXPECT_DOUBLE_EQ(columns.x[4] + columns.w[4], c.width - 14);
        EXPECT_DOUBLE_EQ(columns.x[0], 14);
        double x = 14;
        // One factor stretches all shown columns. On the narrower board 856 - 28 for the margins -
        // 3 * 12 for the gaps leaves 792, and the least widths sum to 572, so the factor is about
        // 1.38.
        const double scale = columns.w[0] / c.least[0];
        EXPECT_GE(scale, 1.0);
        for (int i = 0; i < 5; ++i) {
            // A hidden week column takes neither width nor gap, so x must not advance for it.
            if (!columns.has(i)) continue;
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(columns.x[i], x);
            EXPECT_NEAR(columns.w[i], c.least[i] * scale, 1e-9);
            x += columns.w[i] + c.spacing;
        }
    }
    // At 1400 points the ratings start in the table's right fifth, well past where the least widths end.
    EXPECT_GT(AllCountries::columns(1354, 1400).x[4], 1354 * 0.75);

    // Narrower than the least widths: they stay, and the ratings keep 60 points.
    const AllCountries::Columns tight = AllCountries::columns(400, 600);
    EXPECT_DOUBLE_EQ(tight.w[0], 190);
    EXPECT_DOUBLE_EQ(tight.x[4], 14 + 190 + 12 + 120 + 12 + 112 + 12);
    // The ratings start at 472, already beyond the table's width of 400, so the space left would
    // be negative without this floor.
    EXPECT_DOUBLE_EQ(tight.w[4], 60);
}

TEST(AllCountriesTable, OnlyTheRowsInTheExposedBandArePainted) {
    using Span = std::pair<std::size_t, std::size_t>;
    struct Case {
        const char* name;
        double top, bottom;
        std::size_t count;
        // A half-open range: first row to paint, then one past the last. Equal numbers mean that
        // nothing is painted.
        Span span;
    } cases[] = {
        {"the first screen", 0, 310, 200, {0, 10}},
        {"a band ending inside a row takes that row", 0, 311, 200, {0, 11}},
        {"a band starting inside a row takes that row", 45, 100, 200, {1, 4}},
        {"scrolled to the middle", 3100, 3410, 200, {100, 110}},
        {"past the last row", 7000, 8000, 200, {200, 200}},
        {"the last rows", 6150, 6500, 200, {198, 200}},
        {"fewer rows than the band", 0, 900, 3, {0, 3}},
        {"a band above the top", -50, -1, 200, {0, 0}},
        {"a band reaching above the top", -50, 40, 200, {0, 2}},
        {"no rows", 0, 500, 0, {0, 0}},
        {"an empty band", 100, 100, 200, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows are 31 high. The start rounds down and the end rounds up: 45 to 100 covers 1.45 to
        // 3.2 rows, hence {1, 4}. Both ends are then held between 0 and the row count.
        EXPECT_EQ(AllCountries::rowSpan(c.top, c.bottom, 31, c.count), c.span);
    }
}

}  // namespace
