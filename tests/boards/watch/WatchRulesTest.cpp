/*
 * Pins down the texts, numbers and geometry that the watch board's widgets show, by calling the
 * WatchRules and Tint functions directly, with no widget built. Tests run tables of cases through
 * a function and name the failing case with SCOPED_TRACE, and row() supplies the sample rows. The
 * WatchTexts fixture switches the process-wide default QLocale to US English around each test,
 * because the expected strings hold grouped digits and names of countries and months. The column
 * test at the end compares plain numbers and so does without the fixture.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "boards/watch/WatchRules.h"

namespace {

using namespace WatchRules;

// The name is built from r.appId because id has already been moved from by then. Fields that are
// not set here keep their defaults, so a test that needs points, an average or a count sets them
// itself.
WatchRow row(std::string id, std::string cc, std::int64_t gain = 1, bool ours = false) {
    WatchRow r;
    r.appId = std::move(id);
    r.name = "App " + r.appId;
    r.cc = std::move(cc);
    r.gain = gain;
    r.ours = ours;
    return r;
}

class WatchTexts : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale would otherwise leak into later tests of the same process. It goes to the
    // C locale, not to whatever was set before SetUp.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Slots go out in row order, modulo ten: r0 to r9 take 0 to 9, and r10, the eleventh rival, comes
// back to 0. Our own row uses up no slot, so r0 starts at 0 although it stands second in the list.
TEST_F(WatchTexts, TintSlotsWrapAfterTenAndSkipOursAndRepeats) {
    std::vector<WatchRow> rows;
    rows.push_back(row("ours", "us", 5, true));
    for (int i = 0; i < 11; ++i) rows.push_back(row("r" + std::to_string(i), "us"));
    // The first slot has to win. If the repeat were counted as a twelfth rival, r2 would move from
    // slot 2 to 11 % 10 = 1.
    rows.push_back(row("r2", "gb"));  // listed again in another country
    const auto given = Tint::map(rows);
    struct Case {
        std::string id;
        std::optional<int> slotIndex;
    } cases[] = {{"ours", std::nullopt}, {"r0", 0}, {"r1", 1}, {"r2", 2}, {"r9", 9}, {"r10", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto found = given.find(c.id);
        // An id without a slot is compared as nullopt, which keeps "no slot" apart from slot 0.
        EXPECT_EQ(found == given.end() ? std::nullopt : std::optional<int>(found->second), c.slotIndex);
    }
    // Thirteen rows, less our own and the repeat, leave eleven ids.
    EXPECT_EQ(given.size(), 11u);
}

// The title uses feed.rivals and falls back to the number of icons when that is unset, so a
// reported 0 still reads "0 rivals". The place is a name for a single country and a count for
// several. GB and gb are one country, and a reported 4 wins over the one country found in the
// rows.
TEST_F(WatchTexts, RivalsTileNamesTheCountryOrCountsThem) {
    struct Case {
        std::string name;
        std::vector<std::string> rowCountries;
        std::optional<std::int64_t> countries;
        std::optional<std::int64_t> rivals;
        std::size_t avatars;
        QString title, place, help;
    } cases[] = {
        {"one country from the rows", {"GB", "gb"}, 1, 3, 0, "3 rivals", "United Kingdom", "Rivals watched for this app"},
        {"two countries", {"us", "de"}, std::nullopt, 1, 0, "1 rival", "2 countries",
         "Rivals watched for this app, ratings read in 2 countries"},
        {"report counts more", {"us"}, 4, 2, 0, "2 rivals", "4 countries",
         "Rivals watched for this app, ratings read in 4 countries"},
        {"no rows: the report's country", {}, 0, 0, 0, "0 rivals", "France", "Rivals watched for this app"},
        {"no rival count: the icons", {}, std::nullopt, std::nullopt, 5, "5 rivals", "France",
         "Rivals watched for this app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchFeed feed;
        // Differs from the jp passed to rivalsTile below, so "France" in the cases without rows
        // proves that the feed's own country is preferred.
        feed.cc = "fr";
        feed.countries = c.countries;
        feed.rivals = c.rivals;
        feed.rows.emplace();
        for (const auto& cc : c.rowCountries) feed.rows->push_back(row("x" + cc, cc));
        auto tile = rivalsTile(feed, "jp", c.avatars);
        EXPECT_EQ(tile.title, c.title);
        EXPECT_EQ(tile.place, c.place);
        EXPECT_EQ(tile.help, c.help);
    }
}

TEST_F(WatchTexts, TileTexts) {
    WatchFeed feed;
    // Whether we lead is decided before rounding: 0.7 would round to 1 but reads "We lead". 2.5
    // rounds up to 3, and 1e300 is held at the largest 64-bit integer, since it does not fit in
    // one.
    struct Case {
        double gap;
        QString text;
    } gaps[] = {{2.5, "×3"},         {1234.4, "×1,234"}, {1e300, "×9,223,372,036,854,775,807"},
                // A tie or a small gap still rounds; below 1 we gained more than the top rival.
                {1.0, "×1"},         {1.4, "×1"},        {0.7, "We lead"},
                {0.4, "We lead"},    {0.0, "We lead"}};
    for (const auto& c : gaps) {
        SCOPED_TRACE(c.gap);
        EXPECT_EQ(gapText(c.gap), c.text);
    }
    EXPECT_EQ(gapTitle("de"), "Gap in Germany 🇩🇪");
    EXPECT_EQ(gapHelp(feed, "us"), "Top rival's gain in United States ÷ ours in United States");
    // The name is cut at the colon, so the sentence speaks of Strava without the tagline.
    feed.gapName = "Strava: Run & Ride";
    EXPECT_EQ(gapHelp(feed, "us"), "Strava's gain in United States ÷ ours in United States");
    // The help changes its wording at the same limit as gapText: 0.7 is told as a lead, while an
    // exact 1.0 keeps the division.
    struct Help {
        double gap;
        std::optional<std::string> name;
        QString help;
    } helps[] = {{0.7, "Strava: Run & Ride", "We gained more ratings in United States than Strava"},
                 {0.7, std::nullopt, "We gained more ratings in United States than the top rival"},
                 {1.0, std::nullopt, "Top rival's gain in United States ÷ ours in United States"}};
    for (const auto& c : helps) {
        SCOPED_TRACE(c.help.toStdString());
        feed.gap = c.gap;
        feed.gapName = c.name;
        EXPECT_EQ(gapHelp(feed, "us"), c.help);
    }
    feed.gap.reset();

    // Nothing has set a period on this feed, so 30 is what it falls back to.
    EXPECT_EQ(periodDays(feed), 30);
    EXPECT_EQ(fastestHelp(row("a", "gb"), 30), "Fastest-growing rival, ratings gained in 30 days, United Kingdom");
    EXPECT_EQ(oursHelp(7, "us"), "Our ratings gained in 7 days, United States");
    WatchRow ours = row("o", "us");
    // No points read as 0 → 0. With points, the first and the last count and the 1250 between them
    // is left out. The digits stay ungrouped here, unlike in trendHelp.
    EXPECT_EQ(oursRange(ours), "0 → 0");
    ours.points = {1200, 1250, 1300};
    EXPECT_EQ(oursRange(ours), "1200 → 1300");
    EXPECT_EQ(nameWithFlag(row("a", "gb")), "App a 🇬🇧");
}

// Each number is how many tiles one row holds. A narrow board makes pairs and leaves an odd tile
// on its own, so 3 becomes 2 and 1. No tiles give no rows, not a row of zero.
TEST_F(WatchTexts, TileRowsArePairsUnlessWide) {
    struct Case {
        int tiles;
        bool wide;
        std::vector<int> rows;
    } cases[] = {{4, true, {4}}, {4, false, {2, 2}}, {3, false, {2, 1}}, {1, false, {1}}, {0, false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tiles) + (c.wide ? " wide" : ""));
        EXPECT_EQ(tileRows(c.tiles, c.wide), c.rows);
    }
}

// The largest gain is the scale of the bars, so it is held at 1 or more and can be divided by even
// when nobody gained. Our own gain takes part: 40 beats the rivals' 10 and 12.
TEST_F(WatchTexts, LargestGainAndBars) {
    struct Case {
        std::string name;
        std::optional<std::int64_t> ours;
        std::vector<std::int64_t> gains;
        std::int64_t largest;
    } cases[] = {
        {"all zero, no ours", std::nullopt, {0, 0}, 1},
        {"ours leads", 40, {10, 12}, 40},
        {"a rival leads", 3, {25, 12}, 25},
        {"largest below 2", -5, {1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchFeed feed;
        if (c.ours) feed.ours = row("o", "us", *c.ours, true);
        feed.rows.emplace();
        for (auto g : c.gains) feed.rows->push_back(row("r", "us", g));
        EXPECT_EQ(largestGain(feed), c.largest);
    }
    // At a width of 300 the longest bar is 200, and the others follow in proportion: 5 of 10 gives
    // 100. 1 of 100 would give 2, which is raised to the least length of 3 that zero and negative
    // gains also get.
    struct Bar {
        std::int64_t gain, maxGain;
        double width, length;
    } bars[] = {{0, 10, 300, 3}, {1, 1, 300, 200}, {5, 10, 300, 100}, {-4, 10, 300, 3}, {1, 100, 300, 3}};
    for (const auto& b : bars) {
        SCOPED_TRACE(std::to_string(b.gain) + "/" + std::to_string(b.maxGain));
        EXPECT_DOUBLE_EQ(gainBarLength(b.gain, b.maxGain, b.width), b.length);
    }
}

// Zero carries a plus sign, and negative numbers use the real minus sign, not a hyphen. A missing
// percentage gives an empty text, so it cannot be mistaken for +0%.
TEST_F(WatchTexts, GainGrowthStarsAndTrendTexts) {
    struct Case {
        std::int64_t gain;
        std::optional<std::int64_t> pct;
        QString gainText, pctText;
    } cases[] = {{0, 0, "+0", "+0%"}, {1234, 12, "+1,234", "+12%"}, {-5, -3, "−5", "−3%"}, {7, std::nullopt, "+7", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        EXPECT_EQ(gainText(c.gain), c.gainText);
        EXPECT_EQ(pctText(c.pct), c.pctText);
    }
    // Stars need an average and at least one rating behind it. An average with a count of 0 stays
    // hidden.
    WatchRow r = row("a", "us");
    EXPECT_FALSE(showsStars(r));
    r.avg = 4.5;
    r.count = 0;
    EXPECT_FALSE(showsStars(r));
    r.count = 3;
    EXPECT_TRUE(showsStars(r));
    EXPECT_EQ(starsText(4.456), "4.46");
    EXPECT_EQ(trendHelp({1000, 1500, 12000}), "1,000 → 1,500 → 12,000");
    EXPECT_EQ(headerTrend(7), "7 days");
    EXPECT_EQ(legendTexts(90), (QStringList{"Bar: ratings gained in 90 days", "%: growth on the count 90 days ago"}));
}

// A margin of 4 inside 120 by 26 lets x run from 4 to 116 and y from 22 at the lowest value up to
// 4 at the highest, as y grows downwards. 15 lies halfway between 10 and 20, so it lands on 22 −
// 18 / 2 = 13. Equal points have no span to scale by and rest on the lower margin.
TEST_F(WatchTexts, TrendPointsInsideTheMargin) {
    const QSizeF size(120, 26);
    struct Case {
        std::string name;
        std::vector<std::int64_t> points;
        std::vector<QPointF> expected;
    } cases[] = {
        {"none", {}, {}},
        {"one: lower left", {50}, {{4, 22}}},
        {"equal: flat on the lower margin", {7, 7, 7}, {{4, 22}, {60, 22}, {116, 22}}},
        {"rising", {10, 15, 20}, {{4, 22}, {60, 13}, {116, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = trendPoints(c.points, size);
        // Has to stop the test on a mismatch, because the loop indexes both lists by one counter.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), c.expected[i].x(), 1e-9);
            EXPECT_NEAR(got[i].y(), c.expected[i].y(), 1e-9);
        }
    }
}

// The chip holds what the limit cuts off: 12 icons with a limit of 10 show 10 and "+2". An exact
// fit, 6 of 6, gives an empty chip instead of "+0".
TEST_F(WatchTexts, RivalStackOverflowAndLabel) {
    struct Case {
        std::size_t avatars;
        int limit;
        int shown;
        QString chip;
    } cases[] = {{12, 10, 10, "+2"}, {12, 6, 6, "+6"}, {6, 6, 6, ""}, {3, 10, 3, ""}, {0, 6, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.avatars) + "/" + std::to_string(c.limit));
        auto got = overflow(c.avatars, c.limit);
        EXPECT_EQ(got.shown, c.shown);
        EXPECT_EQ(got.chip, c.chip);
    }
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i) names.push_back("Rival " + std::to_string(i) + ": Tagline");
    // The count covers all twelve names, but the list stops after five, each cut at its colon.
    EXPECT_EQ(stackLabel(names), "12 rivals: Rival 1, Rival 2, Rival 3, Rival 4, Rival 5");
    EXPECT_EQ(avatarLetter("strava - run"), "S");
    // É takes two bytes in UTF-8, so the letter must come from decoded text and not from the first
    // byte.
    EXPECT_EQ(avatarLetter("émile"), "É");
}

// A negative count reads like 0, so "-1 rivals" cannot reach the screen.
TEST_F(WatchTexts, EmptyStateWords) {
    struct Case {
        std::int64_t rivals;
        QString title;
        bool firstExplanation;
    } cases[] = {{0, "No rivals watched yet", true}, {-1, "No rivals watched yet", true},
                 {1, "Watching 1 rival", false}, {3, "Watching 3 rivals", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rivals);
        EXPECT_EQ(emptyTitle(c.rivals), c.title);
        EXPECT_EQ(emptyExplanation(c.rivals).startsWith("Find the apps"), c.firstExplanation);
    }
    // The argument is today and the text names the day after, here across the end of a month and
    // then of a year.
    EXPECT_EQ(comparisonText(QDate(2026, 11, 30)), "First comparison tomorrow, Dec 1");
    EXPECT_EQ(comparisonText(QDate(2026, 12, 31)), "First comparison tomorrow, Jan 1");
}

TEST_F(WatchTexts, RadarStillFrame) {
    // A non-square frame draws at its shorter side, centred.
    auto frame = radarFrame(QRectF(0, 0, 300, 170), kStillAngle);
    // The shorter side is 170, so the square starts at x = (300 − 170) / 2 = 65 and its radius is
    // 85.
    EXPECT_EQ(frame.square, QRectF(65, 0, 170, 170));
    EXPECT_EQ(frame.centre, QPointF(150, 85));
    // 38 degrees clockwise from straight up.
    const double s = std::sin(38 * M_PI / 180), c = std::cos(38 * M_PI / 180);
    // With the angle measured from the top, the sine belongs to x and the cosine to y. The cosine
    // is subtracted because y grows downwards.
    EXPECT_NEAR(frame.lineTo.x(), 150 + 85 * s, 1e-9);
    EXPECT_NEAR(frame.lineTo.y(), 85 - 85 * c, 1e-9);
    // The line starts at 0.21 of the full side, 35.7 from the centre, whereas the dot below is
    // placed by a share of the radius.
    EXPECT_NEAR(frame.lineFrom.x(), 150 + 0.21 * 170 * s, 1e-9);
    EXPECT_NEAR(frame.dotLarge.x(), 150 + 0.72 * 85 * 0.882947592858927, 1e-9);
    // The large dot lies in the upper half and the small one at the lower left.
    EXPECT_LT(frame.dotLarge.y(), 85);
    EXPECT_GT(frame.dotSmall.y(), 85);
    EXPECT_LT(frame.dotSmall.x(), 150);
    auto up = radarFrame(QRectF(0, 0, 100, 100), 0);
    EXPECT_NEAR(up.lineTo.x(), 50, 1e-9);
    EXPECT_NEAR(up.lineTo.y(), 0, 1e-9);
}

}  // namespace

namespace {

// The app and gain columns split the spare width evenly on top of their least widths. At 810 there
// is 810 − 610 = 200 to share, so 120 grows to 220 and 150 to 250. Compact drops the trend column
// and one gap, and 676 − 476 leaves the same 200.
TEST(WatchLineColumns, CompactDropsTheTrendAndFlexibleColumnsShareTheRest) {
    struct Case {
        double width;
        bool compact;
        double appWidth, gainX, gainWidth, starsX;
        bool trend;
    } cases[] = {
        // 28 padding + 24 + 120 + 120 + 150 + 112 + 4 × 14 = 610: no room to share.
        {610, false, 120, 14 + 24 + 14 + 120 + 14 + 120 + 14, 150, 610 - 14 - 112, true},
        {810, false, 220, 14 + 24 + 14 + 220 + 14 + 120 + 14, 250, 810 - 14 - 112, true},
        // Compact: 28 + 24 + 120 + 150 + 112 + 3 × 14 = 476.
        {676, true, 220, 14 + 24 + 14 + 220 + 14, 250, 676 - 14 - 112, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto columns = WatchRules::lineColumns(c.width, 44, c.compact);
        EXPECT_EQ(columns.trendShown, c.trend);
        // A column that is not shown must have a null rectangle too, so that the flag and the
        // geometry agree.
        EXPECT_EQ(columns.trend.isNull(), !c.trend);
        EXPECT_DOUBLE_EQ(columns.number.x(), 14);
        EXPECT_DOUBLE_EQ(columns.app.width(), c.appWidth);
        EXPECT_DOUBLE_EQ(columns.gain.x(), c.gainX);
        EXPECT_DOUBLE_EQ(columns.gain.width(), c.gainWidth);
        EXPECT_DOUBLE_EQ(columns.stars.x(), c.starsX);
        EXPECT_DOUBLE_EQ(columns.stars.height(), 44);
    }
}

}  // namespace
