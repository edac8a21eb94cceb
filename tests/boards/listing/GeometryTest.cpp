/*
 * Checks two pieces of layout arithmetic against numbers worked out by hand: a flow that sets
 * children side by side and wraps them into rows, and a line that joins an earlier rank to a later
 * one. The wrapping table runs through both place and measure, so the reported height has to agree
 * with the frames. The slope tests build their expected lines from y, which has its own test with
 * plain numbers.
 */
#include "boards/listing/FlowGeometry.h"
#include "boards/listing/RankSlopeGeometry.h"

#include <gtest/gtest.h>

namespace {

using Sizes = std::vector<QSizeF>;

// A child may touch the edge but not pass it: 48 + 4 + 48 = 100 fits in 100, while 48 + 4 + 49 =
// 101 wraps. The spacing also separates rows, so the second row starts at 10 + 4 = 14. A child
// wider than the bounds keeps its size on a row of its own, and the next one starts below it at 14
// + 12 + 4 = 30.
TEST(FlowGeometry, WrapsWhenTheNextChildWouldPassTheEdge) {
    struct Case {
        const char* what;
        double width, spacing;
        Sizes children;
        std::vector<QPointF> origins;
        double height;
    } cases[] = {
        {"48 + 48 share a row", 100, 4, {{48, 10}, {48, 10}}, {{0, 0}, {52, 0}}, 10},
        {"48 + 49 take two", 100, 4, {{48, 10}, {49, 10}}, {{0, 0}, {0, 14}}, 24},
        {"overwide child alone", 100, 4, {{30, 10}, {150, 12}, {20, 8}}, {{0, 0}, {0, 14}, {0, 30}}, 38},
        {"overwide first child", 100, 4, {{150, 12}, {20, 8}}, {{0, 0}, {0, 16}}, 24},
        {"rows top-aligned, tallest sets the gap", 100, 6, {{20, 30}, {20, 10}, {70, 5}},
         {{0, 0}, {26, 0}, {0, 36}}, 41},
        {"no children", 100, 4, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QRectF> frames = FlowGeometry::place(QRectF(0, 0, c.width, 500), c.children, c.spacing);
        ASSERT_EQ(frames.size(), c.origins.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].topLeft(), c.origins[i]) << "child " << i;
            EXPECT_EQ(frames[i].size(), c.children[i]) << "child " << i;
        }
        // The width comes back as given, not as the width of the longest row.
        EXPECT_EQ(FlowGeometry::measure(c.width, c.children, c.spacing), QSizeF(c.width, c.height));
    }
}

// The offset is added to each origin: the second child starts at 10 + 48 + 4 = 62, and the third
// wraps to x 10, y 20 + 14 = 34. With no width given, 300 + 4 + 296 fills 600 exactly, so the last
// child wraps and the height is 10 + 4 + 4 = 18.
TEST(FlowGeometry, PlacesInsideOffsetBoundsAndMeasuresOpenWidthAs600) {
    std::vector<QRectF> frames = FlowGeometry::place(QRectF(10, 20, 100, 50), {{48, 10}, {48, 10}, {48, 10}}, 4);
    EXPECT_EQ(frames[0].topLeft(), QPointF(10, 20));
    EXPECT_EQ(frames[1].topLeft(), QPointF(62, 20));
    EXPECT_EQ(frames[2].topLeft(), QPointF(10, 34));
    EXPECT_EQ(FlowGeometry::measure(std::nullopt, {{300, 10}, {296, 10}, {1, 4}}, 4), QSizeF(600, 18));
    EXPECT_EQ(FlowGeometry::measure(std::nullopt, {}, 4), QSizeF(600, 0));
}

// Rank 1 lies 3 below the top and rank 50 lies 3 above the bottom, with 49 equal steps between. At
// height 22 rank 10 is at 3 + 9 * 16 / 49, about 5.94. Ranks past 50 stay at 19, but rank 0 is not
// held back and lands just above 3.
TEST(RankSlopeGeometry, RanksSpreadOverTheHeightAndStopAtFifty) {
    struct Case {
        std::int64_t rank;
        double height, y;
    } cases[] = {
        {1, 22, 3}, {10, 22, 3 + 9.0 * 16 / 49}, {50, 22, 19}, {60, 22, 19}, {1000, 22, 19},
        {0, 22, 3 - 16.0 / 49}, {25, 55, 3 + 24.0 * 49 / 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        EXPECT_DOUBLE_EQ(RankSlopeGeometry::y(c.rank, c.height), c.y);
    }
    EXPECT_NEAR(RankSlopeGeometry::y(10, 22), 5.94, 0.005);
    EXPECT_EQ(RankSlopeGeometry::tenMark({70, 22}), QLineF(0, 3 + 9.0 * 16 / 49, 70, 3 + 9.0 * 16 / 49));
}

// A smaller rank is better, so 12 to 8 is good. The line keeps 8 clear on both sides, from x 8 to
// 70 - 8 = 62. For 60 to 70 both ends sit at 19, yet the tone is bad, because it compares the
// ranks and not the heights.
TEST(RankSlopeGeometry, SlopeEndsAndTone) {
    using Tone = RankSlopeGeometry::Tone;
    const QSizeF size(70, 22);
    auto y = [](std::int64_t r) { return RankSlopeGeometry::y(r, 22); };
    struct Case {
        std::optional<std::int64_t> from, to;
        std::optional<Tone> tone;
        QLineF line;
    } cases[] = {
        {12, 8, Tone::good, QLineF(8, y(12), 62, y(8))},
        {8, 12, Tone::bad, QLineF(8, y(8), 62, y(12))},
        {60, 70, Tone::bad, QLineF(8, 19, 62, 19)},
        {5, 5, Tone::flat, QLineF(8, y(5), 62, y(5))},
        {std::nullopt, 7, std::nullopt, {}},
        {7, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.value_or(-1) << "→" << c.to.value_or(-1));
        auto slope = RankSlopeGeometry::slope(c.from, c.to, size);
        ASSERT_EQ(slope.has_value(), c.tone.has_value());
        // A missing rank at either end gives no slope at all, so there is nothing further to
        // compare.
        if (!slope) continue;
        EXPECT_EQ(slope->tone, *c.tone);
        EXPECT_EQ(slope->line, c.line);
        EXPECT_EQ(slope->ring(), c.line.p1());
        EXPECT_EQ(slope->dot(), c.line.p2());
    }
}

}  // namespace
