/*
 * Checks how PulseTotals sums the ad money of a list of apps and how the Pulse helpers turn those
 * sums into widths and texts. PulseTotals::of runs first: it picks the spending apps, then those
 * with revenue among them, and the totals, the floor flag and the best app follow from these two
 * lists. The drawing helpers take the finished totals or single figures, so their tests can feed
 * them plain numbers.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "boards/today/TodayPulse.h"

namespace {

TodayApp app(std::string id, std::optional<double> spend, std::optional<double> rev,
             std::optional<bool> complete = std::nullopt) {
    TodayApp a;
    a.appId = id;
    a.name = "App " + id;
    a.spend = spend;
    a.rev = rev;
    a.revComplete = complete;
    return a;
}

std::vector<std::string> ids(const std::vector<TodayApp>& apps) {
    std::vector<std::string> out;
    for (const TodayApp& a : apps) out.push_back(a.appId);
    return out;
}

// The start shared by the help texts of loaded totals; a sentence on unknown or partial revenue is
// added after it when joins are missing or incomplete.
const QString kHelp = "Apple Ads, last 7 days, all apps: spend vs RevenueCat proceeds of Apple Ads users";

struct TodayPulseTest : ::testing::Test {
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(TodayPulseTest, TotalsFloorReturnAndBestApp) {
    struct Case {
        const char* name;
        std::vector<TodayApp> apps;
        std::vector<std::string> spending, joined;
        double spend, revenue;
        std::int64_t missing;
        bool floor;
        std::optional<double> roas;
        std::optional<std::string> best;
        QString help;
        QString bestMissing;
    };
    // An app is spending when its spend is above 0, and joined when it also has revenue, so the
    // revenue of a non-spending app is left out. The return divides joined revenue by the spend of
    // all spending apps: 40 / (10 + 20 + 30) with one join of three. The floor flag comes from a
    // missing join or from an incomplete one on a spending app. The best app is chosen by its own
    // return, and a later app must beat it, not equal it.
    const Case cases[] = {
        {"no spend at all", {app("a", std::nullopt, 50.0), app("b", 0.0, 10.0), app("c", -5.0, 3.0)},
         {}, {}, 0, 0, 0, false, std::nullopt, std::nullopt, kHelp, "No Apple Ads spend this week"},
        {"spend, no revenue", {app("a", 10.0, std::nullopt), app("b", 30.0, std::nullopt)},
         {"a", "b"}, {}, 40, 0, 2, true, std::nullopt, std::nullopt,
         kHelp + ". Revenue is unknown: no app has a revenue join yet", "Needs a revenue join"},
        {"all joined, one incomplete", {app("a", 100.0, 50.0, false), app("b", 100.0, 150.0, true)},
         {"a", "b"}, {"a", "b"}, 200, 200, 0, true, 1.0, "b",
         kHelp + ". Revenue is a floor: 0 app(s) have no revenue join, or a join is incomplete", ""},
        {"two unjoined, one joined",
         {app("a", 10.0, std::nullopt), app("b", 20.0, 40.0), app("c", 30.0, std::nullopt)},
         {"a", "b", "c"}, {"b"}, 60, 40, 2, true, 40.0 / 60, "b",
         kHelp + ". Revenue is a floor: 2 app(s) have no revenue join, or a join is incomplete", ""},
        {"revenue without spend is left out", {app("a", 0.0, 500.0), app("b", 10.0, 5.0), app("c", std::nullopt, 9.0)},
         {"b"}, {"b"}, 10, 5, 0, false, 0.5, "b", kHelp, ""},
        {"equal returns: the earlier wins", {app("a", 10.0, 20.0), app("b", 20.0, 40.0), app("c", 5.0, 1.0)},
         {"a", "b", "c"}, {"a", "b", "c"}, 35, 61, 0, false, 61.0 / 35, "a", kHelp, ""},
        {"a later higher return replaces", {app("a", 10.0, 5.0), app("b", 10.0, 30.0), app("c", 10.0, 30.0)},
         {"a", "b", "c"}, {"a", "b", "c"}, 30, 65, 0, false, 65.0 / 30, "b", kHelp, ""},
        {"incomplete flag on a non-spending app", {app("a", 10.0, 12.0), app("b", 0.0, 1.0, false)},
         {"a"}, {"a"}, 10, 12, 0, false, 1.2, "a", kHelp, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PulseTotals t = PulseTotals::of(c.apps);
        EXPECT_EQ(ids(t.spending), c.spending);
        EXPECT_EQ(ids(t.joined), c.joined);
        EXPECT_DOUBLE_EQ(t.totalSpend, c.spend);
        EXPECT_DOUBLE_EQ(t.joinedRevenue, c.revenue);
        EXPECT_EQ(t.missingJoins, c.missing);
        EXPECT_EQ(t.floor, c.floor);
        ASSERT_EQ(t.roas.has_value(), c.roas.has_value());
        if (c.roas) EXPECT_DOUBLE_EQ(*t.roas, *c.roas);
        ASSERT_EQ(t.best.has_value(), c.best.has_value());
        if (c.best) EXPECT_EQ(t.best->appId, *c.best);
        EXPECT_EQ(Pulse::moneyHelp(t, false), c.help);
        EXPECT_EQ(Pulse::moneyHelp(t, true), "Apple Ads, last 7 days: unknown until the today feed loads");
        // The text for a missing best app is compared just for rows without one; bestMissing is
        // not read in the others.
        if (!c.best) {
            EXPECT_EQ(Pulse::bestMissingText(t, false), c.bestMissing);
            EXPECT_EQ(Pulse::bestMissingText(t, true), "Waiting for the today feed");
        }
    }
}

TEST_F(TodayPulseTest, StackOrderIsStableByFallingSpend) {
    struct Case {
        const char* name;
        std::vector<TodayApp> apps;
        std::vector<std::string> expected;
    };
    // Equal spends must keep the order of the feed, which an unstable sort would not promise. An
    // absent spend ties with 0, so a stays ahead of c in the last row.
    const Case cases[] = {
        {"falling spend", {app("a", 5.0, {}), app("b", 50.0, {}), app("c", 20.0, {})}, {"b", "c", "a"}},
        {"ties keep feed order", {app("a", 10.0, {}), app("b", 30.0, {}), app("c", 10.0, {}), app("d", 30.0, {})},
         {"b", "d", "a", "c"}},
        {"absent counts as 0", {app("a", std::nullopt, {}), app("b", 1.0, {}), app("c", 0.0, {})}, {"b", "a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(Pulse::stackOrder(c.apps)), c.expected);
    }
}

TEST_F(TodayPulseTest, StackAndRevenueWidths) {
    struct Case {
        const char* name;
        double width;
        std::optional<double> spend;
        double total;
        double expected;
    };
    // A segment is its share of the width less a gap of 1, and at least 2: 400 * 50 / 100 - 1 =
    // 199, while 300 * 0.8 / 100 - 1 = 1.4 is raised to 2. A total of 0 is replaced by 0.01, so
    // the division holds.
    const Case cases[] = {
        {"half the width less the gap", 400, 50.0, 100, 199},
        {"whole width", 400, 100.0, 100, 399},
        {"a sliver stays 2 wide", 400, 0.5, 100, 2},
        {"under 3 points of share", 300, 0.8, 100, 2},
        {"spend over revenue total", 300, 100.0, 150, 199},
        {"a zero total uses 0.01", 10, 0.01, 0, 9},
        {"no spend", 400, std::nullopt, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Pulse::segmentWidth(c.width, c.spend, c.total), c.expected);
    }

    struct Bar {
        const char* name;
        std::vector<TodayApp> apps;
        double expected;
    };
    // The revenue bar is measured against the larger of total spend and joined revenue, with no
    // gap taken off. An unjoined app still adds its spend: 50 of 200 over 300 gives 75.
    const Bar bars[] = {
        {"revenue above spend fills", {app("a", 50.0, 100.0)}, 300},
        {"revenue below spend", {app("a", 100.0, 25.0)}, 75},
        {"revenue only of joined apps", {app("a", 100.0, 50.0), app("b", 100.0, std::nullopt)}, 75},
        {"no revenue keeps 2", {app("a", 100.0, 0.0)}, 2},
    };
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.name);
        PulseTotals t = PulseTotals::of(b.apps);
        EXPECT_DOUBLE_EQ(Pulse::revenueWidth(300, t), b.expected);
    }
    // Segments must use stackTotal, not the spend, to share the revenue bar's scale: 300 * 50 /
    // 100 - 1 = 149, where dividing by the spend of 50 would give 299.
    PulseTotals richer = PulseTotals::of({app("a", 50.0, 100.0)});
    EXPECT_DOUBLE_EQ(richer.stackTotal(), 100);
    EXPECT_DOUBLE_EQ(Pulse::segmentWidth(300, 50.0, richer.stackTotal()), 149);
}

TEST_F(TodayPulseTest, TextsOfSegmentsBestAppAndCounters) {
    // Amounts are rounded to whole dollars, so 1234.5 reads $1,235 and 140.4 reads $140; absent
    // revenue becomes a dash.
    EXPECT_EQ(Pulse::segmentHelp(app("a", 1234.5, std::nullopt)), "App a: $1,235 out · – in");
    EXPECT_EQ(Pulse::segmentHelp(app("b", 64.0, 31.0)), "App b: $64 out · $31 in");
    EXPECT_EQ(Pulse::bestLine(app("c", 120.0, 140.4)), "$120 → $140");
    struct Case {
        std::optional<std::int64_t> count;
        QString text;
        bool standsOut;
    };
    // A count stands out when it is above 0, so an unknown, zero or negative one stays plain.
    const Case cases[] = {{std::nullopt, "–", false}, {0, "0", false}, {4, "4", true}, {12345, "12,345", true},
                          {-2, "-2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Pulse::countText(c.count), c.text);
        EXPECT_EQ(Pulse::countStandsOut(c.count), c.standsOut);
    }
}

}  // namespace
