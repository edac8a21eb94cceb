/*
 * Checks the pure layout functions of the Discover chart: scaling values into a plot, placing
 * phrase labels around their dots, and wording the note, zone and dot help. The first tests pin
 * exact rectangles for small hand-worked inputs on one shared 400 × 200 plot. The later label
 * tests run crowded charts through several areas and text widths and check rules that must hold
 * whatever spot was chosen. Text width comes in as a function, so no font is needed and the
 * expected numbers stay fixed.
 */
#include "boards/discover/DiscoverChartLayout.h"

#include <gtest/gtest.h>

namespace {

using DiscoverChart::Placed;

// Popularity comes before difficulty here, but difficulty is the horizontal axis and popularity
// the vertical one. On the shared plot x = 26 + 4 × difficulty and y = 204 − 2 × popularity, so
// dot("a", 50, 100) sits at (426, 104), on the right edge.
DiscoverRow dot(const std::string& term, std::optional<std::int64_t> pop, std::optional<double> difficulty) {
    return DiscoverRow{term, pop, difficulty, false, std::nullopt};
}

// A 400 × 200 plot at (26, 4); difficulty 50 and popularity 50 lie at (226, 104).
const DiscoverChart::Scales kScales = DiscoverChart::scales(QSizeF(436, 222));
const DiscoverChart::Measure kForty = [](const std::string&) { return 39.5; };  // 42 wide once rounded up, plus 2

// Values outside 0 to 100 stick to the nearer edge, and NaN lands where 0 does, so a bad number
// cannot put a dot outside the plot. Vertical pixels grow downwards, which is why 0 gives y = 204
// and 100 gives y = 4.
TEST(DiscoverChartLayoutTest, ScalesClampValuesIntoThePlot) {
    EXPECT_EQ(kScales.plot, QRectF(26, 4, 400, 200));
    struct Case {
        double value;
        double x, y;
    };
    const Case cases[] = {{0, 26, 204}, {50, 226, 104}, {100, 426, 4}, {120, 426, 4}, {-5, 26, 204}, {NAN, 26, 204}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(kScales.x(c.value), c.x);
        EXPECT_DOUBLE_EQ(kScales.y(c.value), c.y);
    }
    // A plotting area narrower than 36 still gives a plot 10 wide.
    EXPECT_EQ(DiscoverChart::scales(QSizeF(20, 10)).plot, QRectF(26, 4, 10, 10));
}

// Pins the order in which spots are tried. In the corner case the dot is at (426, 4): spots to the
// right leave the plot, the one directly left would start at y = −3, and a centred label below
// would reach x = 447. The first that fits is the lower left leader spot, x = 426 − 16 − 42 = 368
// and y = 4 + 18 − 7 = 15.
TEST(DiscoverChartLayoutTest, LabelsTakeTheFirstFreeSpot) {
    struct Expected {
        std::optional<QRectF> label;
        bool leader;
    };
    struct Case {
        const char* name;
        std::vector<DiscoverRow> rows;
        std::set<std::string> picked;
        DiscoverChart::Measure measure;
        std::vector<Expected> expected;
    };
    // In the case with "c", its dot is at (290, 86), so its square starts at 286 and the 3 point
    // margin at 283. A label for "a" at (242, 79) would end at 284, inside that margin, so "a"
    // drops to the lower right spot and "b" goes to the upper left, x = 226 − 16 − 42 = 168.
    const Case cases[] = {
        {"a lone dot: to its right", {dot("a", 50, 50)}, {}, kForty, {{QRectF(234, 97, 42, 14), false}}},
        {"at the right edge: to its left", {dot("a", 50, 100)}, {}, kForty, {{QRectF(376, 97, 42, 14), false}}},
        {"two at one point: far spots with leaders, the more popular first",
         {dot("a", 50, 50), dot("b", 50, 50)}, {}, kForty,
         {{QRectF(242, 79, 42, 14), true}, {QRectF(242, 115, 42, 14), true}}},
        {"two at one point: the picked one placed first",
         {dot("a", 50, 50), dot("b", 50, 50)}, {"b"}, kForty,
         {{QRectF(242, 115, 42, 14), true}, {QRectF(242, 79, 42, 14), true}}},
        {"a label keeps 3 points clear of another dot's square",
         {dot("a", 50, 50), dot("b", 50, 50), dot("c", 59, 66)}, {}, kForty,
         {{QRectF(242, 115, 42, 14), true}, {QRectF(168, 79, 42, 14), true}, {QRectF(298, 79, 42, 14), false}}},
        {"everything blocked: no label", {dot("a", 50, 50)}, {}, [](const std::string&) { return 1000.0; },
         {{std::nullopt, false}}},
        {"top right corner: the label ends 16 left of the dot, below it, with a leader", {dot("a", 100, 100)}, {},
         kForty, {{QRectF(368, 15, 42, 14), true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Popularity and the picked set decide who chooses a spot first, but the result keeps the
        // order of the rows, which lets the loop compare by index.
        std::vector<Placed> placed = DiscoverChart::layout(c.rows, kScales, c.picked, c.measure);
        ASSERT_EQ(placed.size(), c.expected.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE(placed[i].row.term);
            EXPECT_EQ(placed[i].row.term, c.rows[i].term);
            EXPECT_EQ(placed[i].label, c.expected[i].label);
            EXPECT_EQ(placed[i].leader, c.expected[i].leader);
        }
    }
}

TEST(DiscoverChartLayoutTest, LabelsNeverOverlapEachOtherOrDotsAndStayInThePlot) {
    std::vector<DiscoverRow> rows;
    // Since 101 is prime, the multiples of 37 and 53 give sixty different values from 0 to 100 on
    // each axis: no two dots share a point, yet the plot is crowded. The formula is fixed, so a
    // failure repeats.
    for (int i = 0; i < 60; ++i) rows.push_back(dot("p" + std::to_string(i), (i * 37) % 101, (i * 53) % 101));
    std::vector<Placed> placed = DiscoverChart::layout(rows, kScales, {"p7"}, kForty);
    // Labels may overhang the plot by 2 points on each side, so x from 24 to 428 and y from 2 to
    // 206 are allowed.
    const QRectF bounds = kScales.plot.adjusted(-2, -2, 2, 2);
    int labelled = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (!placed[i].label) continue;
        ++labelled;
        const QRectF& r = *placed[i].label;
        EXPECT_TRUE(bounds.contains(r)) << placed[i].row.term;
        for (std::size_t j = 0; j < placed.size(); ++j) {
            // A dot counts as an 8 × 8 square around its centre. The loop includes the label's own
            // dot, which must stay uncovered too. Rectangles that only touch along an edge do not
            // intersect.
            QRectF square(placed[j].dot.x() - 4, placed[j].dot.y() - 4, 8, 8);
            EXPECT_FALSE(r.intersects(square)) << placed[i].row.term << " on the dot of " << placed[j].row.term;
            if (j != i && placed[j].label) EXPECT_FALSE(r.intersects(*placed[j].label));
        }
    }
    // Without this lower bound a layout that dropped its labels would pass the overlap checks
    // above.
    EXPECT_GT(labelled, 10);
    EXPECT_TRUE(placed[7].label.has_value());  // the picked phrase gets the best free spot
}

// Crowded charts at the widths the board uses, with two text widths.
struct Crowd {
    std::string name;
    std::vector<DiscoverRow> rows;
};

std::vector<Crowd> crowds() {
    std::vector<DiscoverRow> spread;
    for (int i = 0; i < 60; ++i) spread.push_back(dot("p" + std::to_string(i), (i * 37) % 101, (i * 53) % 101));
    std::vector<DiscoverRow> cluster;
    // Sixteen long phrases fall within popularity 30 to 38 and difficulty 40 to 50, so their
    // labels compete for the same spots.
    for (int i = 0; i < 16; ++i) cluster.push_back(dot("phrase " + std::to_string(i), 30 + (i * 7) % 9, 40 + (i * 5) % 11));
    // Many phrases at difficulty 0 to 5 and one apart from them at 29.
    std::vector<DiscoverRow> wall;
    // Popularity climbs from 10 to 88 in steps of 6 while difficulty alternates between 0 and 3.
    // The dots hug the left edge, where labels on their left side have no room.
    for (int i = 0; i < 14; ++i) wall.push_back(dot("scan app " + std::to_string(i), 10 + i * 6, (i * 3) % 6));
    wall.push_back(dot("photo scanner", 30, 29));
    wall.push_back(dot("photo scan", 38, 27));
    wall.push_back(dot("scanner", 24, 31));
    return {
        // The sample's results: at these widths two leaders of the bottom row once crossed.
        {"the sample's bottom row",
         {dot("bird call", 55, 50), dot("bird call free", 41, 47), dot("bird call app 2026", 38, 23),
          dot("bird call free 2026", 23, 47), dot("bird call app", 5, 19), dot("bird call app 2025", 5, 19),
          dot("bird call app 2026 free", 5, 30), dot("bird call uk", 5, 42), dot("bird call 2026", 5, 43)}},
        {"a spread of sixty", spread},
        {"a tight cluster", cluster},
        {"a wall at the left edge", wall},
    };
}

// Runs the check on 24 layouts: four crowds, three areas and two text widths, with nothing picked.
// The trace is still in scope while the check runs, so a failure inside the lambda names its
// crowd, width and measure.
template <typename Check>
void forEachCrowd(Check check) {
    const DiscoverChart::Measure measures[] = {[](const std::string& phrase) { return 5.0 * double(phrase.size()); },
                                               [](const std::string& phrase) { return 6.0 * double(phrase.size()); }};
    for (const Crowd& c : crowds()) {
        for (QSizeF area : {QSizeF(536, 300), QSizeF(560, 300), QSizeF(640, 330)}) {
            for (const auto& measure : measures) {
                SCOPED_TRACE(c.name + " in " + std::to_string(int(area.width())) + " wide, " +
                             std::to_string(int(measure("ab"))) + " a letter pair");
                check(DiscoverChart::layout(c.rows, DiscoverChart::scales(area), {}, measure), measure);
            }
        }
    }
}

// Whether a segment passes through the inside of a rectangle, by walking it.
bool through(const QLineF& line, const QRectF& rect) {
    for (int i = 1; i < 200; ++i) {
        const QPointF p = line.pointAt(i / 200.0);
        if (p.x() > rect.left() + 0.01 && p.x() < rect.right() - 0.01 && p.y() > rect.top() + 0.01 &&
            p.y() < rect.bottom() - 0.01)
            return true;
    }
    return false;
}

TEST(DiscoverChartLayoutTest, ALabelStandsBesideItsDotOrAtANearSpotAndNowhereElse) {
    forEachCrowd([](const std::vector<Placed>& placed, const DiscoverChart::Measure& measure) {
        for (const Placed& item : placed) {
            if (!item.label) {
                // A dot without a label must not have a leader either. The rfind call with
                // position 0 is a test that the help text starts with the phrase.
                EXPECT_FALSE(item.leader) << item.row.term;
                // Unnamed on the plot, the dot still names its phrase when pointed at.
                EXPECT_EQ(DiscoverChart::dotHelp(item.row).rfind(item.row.term + " · popularity ", 0), 0u);
                continue;
            }
            // Repeats the layout's width rule, so both must change together: "bird call" at 5 a
            // letter measures 45 and takes a label 47 wide.
            const double w = std::ceil(measure(item.row.term)) + 2, x = item.dot.x(), y = item.dot.y();
            std::vector<std::pair<QRectF, bool>> allowed{{{x + 8, y - 7, w, 14}, false},
                                                         {{x - 8 - w, y - 7, w, 14}, false},
                                                         {{x - w / 2, y - 22, w, 14}, false},
                                                         {{x - w / 2, y + 8, w, 14}, false}};
            // Each offset runs from the dot to the label's near side and its vertical middle,
            // hence the 7 taken off for half of the 14 point height. On the left the width is
            // subtracted as well, so the label ends 16 or 24 short of the dot.
            for (QPointF spot : {QPointF(16, -18), QPointF(16, 18), QPointF(-16, -18), QPointF(-16, 18),
                                 QPointF(24, -30), QPointF(24, 30), QPointF(-24, -30), QPointF(-24, 30)})
                allowed.push_back({{spot.x() > 0 ? x + spot.x() : x + spot.x() - w, y + spot.y() - 7, w, 14}, true});
            // The rectangle and the leader flag have to match the same entry: a far label without
            // a leader fails, and so does a label beside its dot with one.
            const bool found = std::any_of(allowed.begin(), allowed.end(), [&](const auto& spot) {
                return spot.first == *item.label && spot.second == item.leader;
            });
            EXPECT_TRUE(found) << item.row.term << " at " << item.label->x() << "," << item.label->y();
        }
    });
}

TEST(DiscoverChartLayoutTest, ALeaderCrossesNoOtherLeaderLabelOrDot) {
    forEachCrowd([](const std::vector<Placed>& placed, const DiscoverChart::Measure&) {
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (!placed[i].label || !placed[i].leader) continue;
            const QLineF a = DiscoverChart::leaderLine(placed[i].dot, *placed[i].label);
            for (std::size_t j = 0; j < placed.size(); ++j) {
                if (j == i) continue;
                if (placed[j].label) EXPECT_FALSE(through(a, *placed[j].label))
                    << placed[i].row.term << "'s leader through the label of " << placed[j].row.term;
                const QRectF square(placed[j].dot.x() - 4, placed[j].dot.y() - 4, 8, 8);
                // A dot lying on or very near the leader's own dot is skipped, because the leader
                // cannot help starting inside that square.
                if (!square.contains(placed[i].dot)) EXPECT_FALSE(through(a, square))
                    << placed[i].row.term << "'s leader through the dot of " << placed[j].row.term;
                // Crossing is symmetric, so each pair of leaders is tested once. The label and dot
                // checks above are not, which is why they come before this skip.
                if (j < i || !placed[j].label || !placed[j].leader) continue;
                const QLineF b = DiscoverChart::leaderLine(placed[j].dot, *placed[j].label);
                QPointF meet;
                // Two leaders from one shared dot meet only there.
                const bool cross = a.intersects(b, &meet) == QLineF::BoundedIntersection &&
                                   QLineF(meet, a.p1()).length() > 0.01 && QLineF(meet, b.p1()).length() > 0.01;
                EXPECT_FALSE(cross) << placed[i].row.term << " and " << placed[j].row.term;
            }
        }
    });
}

// Only one reason is given, and popularity wins. In the second case "b" lacks both values and
// counts under popularity, making 3, while "d" and "e" go unmentioned. A row needs both values to
// be plotted, so that case plots none.
TEST(DiscoverChartLayoutTest, NoteCountsMissingPopularityBeforeMissingDifficulty) {
    struct Case {
        const char* name;
        std::vector<DiscoverRow> rows;
        std::string note;
        std::size_t plotted;
    };
    const Case cases[] = {
        {"one without popularity", {dot("a", std::nullopt, 3), dot("b", 5, 5)}, "1 phrase has no popularity yet", 1},
        {"three without popularity, two without difficulty",
         {dot("a", std::nullopt, 1), dot("b", std::nullopt, std::nullopt), dot("c", std::nullopt, 2),
          dot("d", 4, std::nullopt), dot("e", 5, std::nullopt)},
         "3 phrases have no popularity yet", 0},
        {"only difficulty missing", {dot("a", 4, std::nullopt), dot("b", 5, 1)}, "1 phrase has no difficulty yet", 1},
        {"nothing missing", {dot("a", 4, 1)}, "", 1},
        {"no rows", {}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiscoverChart::note(c.rows), c.note);
        EXPECT_EQ(DiscoverChart::plotted(c.rows).size(), c.plotted);
    }
}

// The zone's lower popularity bound is the larger of 40 and the filter. With 60 its bottom lies at
// y = 204 − 120 = 84, giving a height of 80; with 0 or 20 the bottom is at 124 and the height 120.
// The width is 40 × 4 = 160 throughout.
TEST(DiscoverChartLayoutTest, TheZoneStartsAtTheFilterOrForty) {
    struct Case {
        std::int64_t minPop;
        QRectF zone;
        std::string help;
    };
    const Case cases[] = {
        {0, QRectF(26, 4, 160, 120), "Searched and beatable: popularity 40+, difficulty up to 40"},
        {60, QRectF(26, 4, 160, 80), "Searched and beatable: popularity 60+, difficulty up to 40"},
        {20, QRectF(26, 4, 160, 120), "Searched and beatable: popularity 40+, difficulty up to 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minPop);
        EXPECT_EQ(DiscoverChart::zone(kScales, c.minPop), c.zone);
        EXPECT_EQ(DiscoverChart::zoneHelp(c.minPop), c.help);
    }
    // The help text shows a fractional difficulty as a whole number.
    EXPECT_EQ(DiscoverChart::dotHelp(dot("bird call", 55, 49.5)), "bird call · popularity 55 · difficulty 50");
}

}  // namespace
