/*
 * Checks the figures, labels and tooltips that EventCards and AppCards derive from TodayEvent and
 * TodayApp records. Two event builders and one app builder fill the records, and each test walks a
 * table that sets the input beside the expected result. The helpers are called directly on these
 * records, with no feed or model behind them. Many expected strings hold grouped numbers or
 * English country names, so the fixture fixes the locale first.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "boards/today/TodayCards.h"

namespace {

using Rank = std::optional<std::int64_t>;

// An absent from or to means no rank at that end of the move, and an absent pop an unknown
// popularity. adsEvent starts from this record too, so the shared app fields reach both kinds.
TodayEvent rankEvent(Rank from, Rank to, Rank pop = 55, std::string kind = "rank") {
    TodayEvent e;
    e.kind = std::move(kind);
    e.app = "Sample App A";
    e.appId = "sample-a";
    e.cc = "fr";
    e.term = "habit tracker";
    e.from = from;
    e.to = to;
    e.pop = pop;
    return e;
}

TodayEvent adsEvent(std::optional<double> spend, std::optional<double> rev, Rank rank,
                    std::optional<bool> tracked = std::nullopt) {
    TodayEvent e = rankEvent(std::nullopt, std::nullopt, 38, "ads");
    e.term = "budget planner";
    e.spend = spend;
    e.rev = rev;
    // The return needs both amounts and a spend above 0, so spend 0.0 with revenue 0.0 leaves roas
    // absent instead of dividing by zero. For 42.1 and 61.5 it is about 1.46.
    if (spend && rev && *spend > 0) e.roas = *rev / *spend;
    e.rank = rank;
    e.rankTracked = tracked;
    return e;
}

// The default locale is process-wide, so it is set before each test instead of being inherited
// from whichever ran earlier. Exact strings such as 1,200 depend on it.
struct TodayCardsTest : ::testing::Test {
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(TodayCardsTest, RankMovesAndSlopeGeometry) {
    struct Case {
        const char* name;
        TodayEvent e;
        RankMove move;
        double y0, y1;
        bool off0, off1;
        QString from, to;
    };
    // Heights lie on a line from rank 1 at y 5 to rank 20 at y 35: rank 14 gives 5 + 13 * 30 / 19
    // = 25.53. A larger or absent rank is held at 35 and marked off the chart, so 20 and 21 share
    // a height but differ in off1. Coming from no rank counts as up, dropping to none as down, and
    // two absent ranks as unknown.
    const Case cases[] = {
        {"14 to 6 rises", rankEvent(14, 6), RankMove::up, 25.53, 12.89, false, false, "#14", "#6"},
        {"8 to 39 falls off", rankEvent(8, 39), RankMove::down, 16.05, 35, false, true, "#8", "#39"},
        {"none to 9", rankEvent(std::nullopt, 9), RankMove::up, 35, 17.63, true, false, "–", "#9"},
        {"11 stays", rankEvent(11, 11), RankMove::flat, 20.79, 20.79, false, false, "#11", "#11"},
        {"neither", rankEvent(std::nullopt, std::nullopt), RankMove::unknown, 35, 35, true, true, "–", "–"},
        {"20 is on the chart, 21 is not", rankEvent(20, 21), RankMove::down, 35, 35, false, true, "#20", "#21"},
        {"9 to none", rankEvent(9, std::nullopt), RankMove::down, 17.63, 35, false, true, "#9", "–"},
        {"1 is the top", rankEvent(1, 2), RankMove::down, 5, 6.58, false, false, "#1", "#2"},
        {"an unexpected kind is a rank card", rankEvent(14, 6, 55, "Ads"), RankMove::up, 25.53, 12.89, false, false,
         "#14", "#6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row of kind "Ads" must pass here too: the kind is compared with its case, and an
        // unexpected one falls back to a rank card.
        EXPECT_FALSE(EventCards::isAds(c.e));
        EXPECT_EQ(EventCards::move(c.e), c.move);
        EXPECT_NEAR(EventCards::slopeY(c.e.from), c.y0, 0.005);
        EXPECT_NEAR(EventCards::slopeY(c.e.to), c.y1, 0.005);
        EXPECT_EQ(EventCards::offChart(c.e.from), c.off0);
        EXPECT_EQ(EventCards::offChart(c.e.to), c.off1);
        EXPECT_EQ(EventCards::rankText(c.e.from), c.from);
        EXPECT_EQ(EventCards::rankText(c.e.to), c.to);
    }
}

TEST_F(TodayCardsTest, AdsBarsAndPopularity) {
    struct Case {
        const char* name;
        TodayEvent e;
        double scale;
        std::optional<double> spendLength, revLength;  // in a 240-wide area
    };
    // The scale is the larger of the two amounts, but at least 0.01, so it can be divided by. A
    // full bar covers 200 of the 240, which makes 42.1 / 61.5 about 136.9 long. An amount of 0
    // still gets a bar of 4, while an absent one gets no bar, which keeps $0 apart from unknown.
    const Case cases[] = {
        {"revenue above spend", adsEvent(42.1, 61.5, 4), 61.5, 200 * 42.1 / 61.5, 200},
        {"no revenue: pending", adsEvent(19.4, std::nullopt, std::nullopt), 19.4, 200, std::nullopt},
        {"both 0: the minimum", adsEvent(0.0, 0.0, 3), 0.01, 4, 4},
        {"neither", adsEvent(std::nullopt, std::nullopt, std::nullopt), 0.01, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(EventCards::isAds(c.e));
        EXPECT_DOUBLE_EQ(EventCards::scale(c.e), c.scale);
        auto length = [](std::optional<double> f) -> std::optional<double> {
            if (!f) return std::nullopt;
            return EventCards::barLength(240, *f);
        };
        auto spend = length(EventCards::spendFraction(c.e)), rev = length(EventCards::revenueFraction(c.e));
        // Guards the dereferences below. ASSERT returns from the test body, so a mismatch also
        // skips the remaining rows.
        ASSERT_EQ(spend.has_value(), c.spendLength.has_value());
        if (spend) EXPECT_NEAR(*spend, *c.spendLength, 1e-9);
        ASSERT_EQ(rev.has_value(), c.revLength.has_value());
        if (rev) EXPECT_NEAR(*rev, *c.revLength, 1e-9);
    }
    struct Pop {
        std::int64_t pop;
        double fraction;
    };
    // Popularity is a share of 100 held within 0 to 1: 55 gives 0.55, 120 is cut to 1 and -4
    // raised to 0.
    const Pop pops[] = {{120, 1}, {100, 1}, {55, 0.55}, {0, 0}, {-4, 0}};
    for (const Pop& p : pops) {
        SCOPED_TRACE(p.pop);
        EXPECT_DOUBLE_EQ(EventCards::popFraction(p.pop), p.fraction);
    }
}

TEST_F(TodayCardsTest, EventTips) {
    struct Case {
        TodayEvent e;
        QString tip;
    };
    // Absent ranks read as unranked here, although rankText gives a dash for them. On ads events a
    // present rank is shown even with tracked unset. Without a rank, true reads as not ranked, and
    // false or unset as not tracked.
    const Case cases[] = {
        {rankEvent(14, 6),
         "Sample App A · habit tracker · rank #14 → #6 in 7 days · popularity 55 · click to open the app"},
        {rankEvent(std::nullopt, 9, std::nullopt),
         "Sample App A · habit tracker · rank unranked → #9 in 7 days · popularity – · click to open the app"},
        {rankEvent(30, std::nullopt, 1200),
         "Sample App A · habit tracker · rank #30 → unranked in 7 days · popularity 1,200 · click to open the app"},
        {adsEvent(42.1, 61.5, 4),
         "Sample App A · budget planner · 7 days: spend $42.10, revenue $61.50 · organic #4 · click to open the app"},
        {adsEvent(19.4, std::nullopt, std::nullopt),
         "Sample App A · budget planner · 7 days: spend $19.40, revenue – · organic not tracked · click to open the app"},
        {adsEvent(19.4, std::nullopt, std::nullopt, false),
         "Sample App A · budget planner · 7 days: spend $19.40, revenue – · organic not tracked · click to open the app"},
        {adsEvent(1234.5, 0.0, std::nullopt, true),
         "Sample App A · budget planner · 7 days: spend $1,234.50, revenue $0.00 · organic not ranked · click to open "
         "the app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip.toStdString());
        EXPECT_EQ(EventCards::tip(c.e), c.tip);
    }
}

TodayApp appCard(std::int64_t top10, std::int64_t tracked) {
    TodayApp a;
    a.appId = "sample-b";
    a.name = "Sample App B";
    a.cc = "il";
    a.top10 = top10;
    a.tracked = tracked;
    return a;
}

TEST_F(TodayCardsTest, AppCardFigures) {
    struct Case {
        const char* name;
        TodayApp a;
        double coverage;
        double entered;
        std::optional<double> roas;
        bool floor;
        double scale;
        QString ratings;
        std::optional<QString> plus;
        QString adsHelp;
    };
    TodayApp none = appCard(64, 0);
    TodayApp moved = appCard(64, 300);
    // The entered share is 12 / (12 + 4) = 0.75. With revComplete false the revenue counts as a
    // lower bound.
    moved.entered = 12, moved.left = 4, moved.stars = 4.4, moved.ratings = 2100, moved.newRatings = 2;
    moved.spend = 64.0, moved.rev = 31.0, moved.revComplete = false;
    TodayApp still = appCard(120, 900);
    still.entered = 0, still.left = 0, still.stars = 3.96, still.newRatings = 0;
    still.spend = 120.0, still.rev = 140.0, still.revComplete = true;
    // With entered unset the share is 0 despite the 3 that left. Spend without revenue reads as
    // not joined, which is neither $0 nor a floor.
    TodayApp unjoined = appCard(88, 600);
    unjoined.left = 3, unjoined.stars = 4.0, unjoined.ratings = 35, unjoined.spend = 210.0;
    TodayApp zero = appCard(5, 10);
    zero.spend = 0.0, zero.rev = 12.0;
    const Case cases[] = {
        {"nothing tracked", none, 0, 0, std::nullopt, false, 0.01, "no ratings yet", std::nullopt,
         "No Apple Ads spend in the last 7 days"},
        {"floor", moved, 64.0 / 300, 0.75, 31.0 / 64, true, 64, "4.4 · 2,100", "+2",
         "Apple Ads, 7 days: spend $64.00 · revenue ≥ $31.00"},
        {"complete", still, 120.0 / 900, 0, 140.0 / 120, false, 140, "4.0 · –", std::nullopt,
         "Apple Ads, 7 days: spend $120.00 · revenue $140.00"},
        {"not joined", unjoined, 88.0 / 600, 0, std::nullopt, false, 210, "4.0 · 35", std::nullopt,
         "Apple Ads, 7 days: spend $210.00 · revenue not joined"},
        {"revenue without spend", zero, 0.5, 0, std::nullopt, false, 12, "no ratings yet", std::nullopt,
         "No Apple Ads spend in the last 7 days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(AppCards::coverage(c.a), c.coverage);
        EXPECT_DOUBLE_EQ(AppCards::enteredShare(c.a), c.entered);
        ASSERT_EQ(AppCards::roas(c.a).has_value(), c.roas.has_value());
        if (c.roas) EXPECT_DOUBLE_EQ(*AppCards::roas(c.a), *c.roas);
        EXPECT_EQ(AppCards::floor(c.a), c.floor);
        EXPECT_DOUBLE_EQ(AppCards::scale(c.a), c.scale);
        EXPECT_EQ(AppCards::ratingsText(c.a), c.ratings);
        EXPECT_EQ(AppCards::newRatingsText(c.a), c.plus);
        EXPECT_EQ(AppCards::adsHelp(c.a), c.adsHelp);
    }
    // Lanes run over the full width, unlike barLength: 120 / 140 of 200 is about 171.4. A share
    // that would give 0.2 is raised to 3.
    EXPECT_DOUBLE_EQ(AppCards::laneLength(200, 120.0 / 140), 200 * 120.0 / 140);
    EXPECT_DOUBLE_EQ(AppCards::laneLength(200, 0.001), 3);
}

TEST_F(TodayCardsTest, AppCardHelp) {
    struct Case {
        TodayApp a;
        QString help;
    };
    TodayApp full = appCard(64, 300);
    full.rankDay = "2026-11-17", full.since = "2026-11-10";
    TodayApp bare = appCard(1, 2);
    bare.cc = "qq";
    TodayApp upper = appCard(3, 4);
    upper.cc = "US";
    upper.rankDay = "2026-11-17";
    // A missing rank day becomes a dash, while a missing since drops its whole in/out part.
    // Country codes are matched in either case, and qq, which has no country name, is shown in
    // capitals.
    const Case cases[] = {
        {full, "Sample App B · Israel · 64 of 300 tracked keywords in the top 10 on 2026-11-17 · in/out since "
               "2026-11-10 · click to open the app"},
        {bare, "Sample App B · QQ · 1 of 2 tracked keywords in the top 10 on – · click to open the app"},
        {upper, "Sample App B · United States · 3 of 4 tracked keywords in the top 10 on 2026-11-17 · click to open "
                "the app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help.toStdString());
        EXPECT_EQ(AppCards::help(c.a).toStdString(), c.help.toStdString());
    }
}

}  // namespace
