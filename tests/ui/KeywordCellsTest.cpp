// The keyword table cells: fills and colours checked in drawn pixels, the
// sparkline through the path it builds, the shimmer's stillness, the spoken
// labels, the shimmer's sweep in a widget, and a PNG of a small table.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <QPainter>
#include <QVariantAnimation>

#include "ui/KeywordTableSample.h"
#include "ui/KitTestApp.h"
#include "ui/kit/KeywordCells.h"
#include "ui/kit/PaintCache.h"
#include "ui/kit/RatingViews.h"

namespace {

// A transparent image of `size` points at `ratio` pixels per point, painted by `paint`.
QImage drawn(QSizeF size, double ratio, const std::function<void(QPainter&)>& paint) {
    // Rounded up so that a fractional size keeps its last, partly covered pixel column and row. 26
    // × 4 points at ratio 8 give 208 × 32 pixels.
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // From here `paint` works in points, while the tests read the image in pixels: they multiply a
    // position by `ratio` and divide a measured length by it.
    painter.scale(ratio, ratio);
    paint(painter);
    painter.end();
    return image;
}

// Compares channel by channel, alpha included, and a difference of exactly `tolerance` still
// passes. An opaque colour therefore never matches a nearly transparent pixel, whatever its red,
// green and blue.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// How far from the left, in pixels, row `y` shows `colour` at least half strong.
int reach(const QImage& image, int y, const QColor& colour) {
    // Starting at -1 makes the result 0 when no pixel matches, so the return value is a width and
    // not an index.
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        QColor c = image.pixelColor(x, y);
        // Alpha is tested on its own and then dropped, so a half-covered edge pixel can still
        // match an opaque `colour`. The last match wins: a hole further left in the fill goes
        // unnoticed.
        if (c.alpha() >= 128 && near(QColor(c.red(), c.green(), c.blue()), colour, 40)) last = x;
    }
    return last + 1;
}

const Theme& light() { return Theme::of(Appearance::light); }

// The default context lets motion run; the sweep tests below depend on that.
UiContext animating() { return {}; }
UiContext snapshot() {
    UiContext context;
    context.snapshot = true;
    return context;
}
UiContext reduced() {
    UiContext context;
    context.reduceMotion = true;
    return context;
}

TEST(KeywordCells, PopBarFillIsNeverNarrowerThanTheBarIsHigh) {
    KitTestApp::ensure();
    struct Case {
        int value;
        double fill;  // points
    };
    // Values up to 8 are all drawn 8 points wide, the height of the bar, which leaves room for
    // both round ends. Above that the width is the value in points, since the bar is 100 wide, and
    // 150 stops at the full width.
    const Case cases[] = {{0, 8}, {-3, 8}, {5, 8}, {50, 50}, {100, 100}, {150, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // At 4 pixels per point the bar is 400 × 32 pixels, so row 16 runs through its middle,
        // where the round ends reach furthest, and dividing by 4 brings the reach back to points.
        QImage image = drawn({100, 8}, 4, [&](QPainter& p) { paintPopBar(p, QRectF(0, 0, 100, 8), c.value, light()); });
        EXPECT_NEAR(reach(image, 16, light().accent) / 4.0, c.fill, 0.5);
        // The track stays under the rest of the bar.
        if (c.fill < 99) {
            // Column 399 is the last one of the 400, beyond any fill this branch checks, so only
            // the track can have coloured it.
            EXPECT_GT(image.pixelColor(399, 16).alpha(), 0);
        }
    }
}

TEST(KeywordCells, DifficultyGaugeColourAndFill) {
    KitTestApp::ensure();
    const Theme& t = light();
    struct Case {
        std::optional<double> value;
        QColor colour;
        double fill;  // points of the 26-point gauge
    };
    // The fill is 26 × value / 100 points, but at least 4, the gauge's height, and at most 26:
    // 29.9 gives 7.774 and -20 gives 4. The limits 30 and 60 already belong to the next colour, so
    // each is tested with a value just under it.
    const Case cases[] = {
        {0, t.good, 4},       {29.9, t.good, 7.774}, {30, t.warn, 7.8},      {59.9, t.warn, 15.574},
        {60, t.bad, 15.6},    {100, t.bad, 26},      {150, t.bad, 26},       {-20, t.good, 4},
        {std::nullopt, QColor(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? std::to_string(*c.value) : "none");
        QImage image = drawn({26, 4}, 8, [&](QPainter& p) { paintDifficultyGauge(p, QRectF(0, 0, 26, 4), c.value, t); });
        if (!c.value) {
            // A reach is never negative, so the sum is 0 only if none of the three colours shows
            // up.
            EXPECT_EQ(reach(image, 16, t.good) + reach(image, 16, t.warn) + reach(image, 16, t.bad), 0);
            continue;
        }
        // Pixel 16, 16 is the point 2, 2 at this ratio, which lies inside even the shortest fill
        // of 4 points.
        EXPECT_TRUE(near(image.pixelColor(16, 16), c.colour)) << image.pixelColor(16, 16).name(QColor::HexArgb).toStdString();
        EXPECT_NEAR(reach(image, 16, c.colour) / 8.0, c.fill, 0.25);
    }
}

TEST(KeywordCells, DifficultyCellShowsTheRoundedNumberBesideTheGauge) {
    KitTestApp::ensure();
    const Theme& t = light();
    QSizeF size = difficultyCellSize(42.7);
    // Pushed to the trailing edge of a wide column: the gauge ends at the edge.
    QImage image = drawn({size.width() + 60, size.height()}, 4, [&](QPainter& p) {
        paintDifficultyCell(p, QRectF(0, 0, size.width() + 60, size.height()), 42.7, t);
    });
    // Half the height times 4 pixels per point: the row through the middle of the cell.
    int y = int(size.height() * 2);
    // One point in from the right end. 42.7 fills about 11 of the gauge's 26 points, so its bare
    // track has to show here.
    QColor end = image.pixelColor(image.width() - 4, y);
    EXPECT_TRUE(near(end, quaternaryStyle(t), 3)) << end.name(QColor::HexArgb).toStdString();
    // Two points into the gauge, counted from its left end 26 points before the edge. 42.7 lies
    // between 30 and 60, hence the warning colour.
    EXPECT_TRUE(near(image.pixelColor(image.width() - 26 * 4 + 8, y), t.warn));
    // The cell is 60 points wider than it needs to be. The first 50 of them have to stay blank,
    // which proves that the content moved to the right instead of spreading out.
    for (int x = 0; x < 50 * 4; ++x) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x;
}

// The pieces of a path: each move starts one, each line extends it.
std::vector<std::vector<QPointF>> pieces(const QPainterPath& path) {
    std::vector<std::vector<QPointF>> result;
    for (int i = 0; i < path.elementCount(); ++i) {
        QPainterPath::Element e = path.elementAt(i);
        // A QPainterPath that has elements begins with a move, so there is a piece to add to
        // before `back()` is used. An empty path gives no pieces. Control points of curves would
        // be counted as points too, so this suits straight lines only.
        if (e.isMoveTo()) result.emplace_back();
        result.back().push_back(QPointF(e.x, e.y));
    }
    return result;
}

TEST(KeywordCells, SparklineBreaksAtGapsAndEndsOnTheLastPresentPoint) {
    // Drawing area 100 × 13 after the 2.5-point inset.
    const QRectF rect(10, 20, 105, 18);
    using Points = std::vector<std::vector<QPointF>>;
    struct Case {
        const char* name;
        Spark spark;
        Points pieces;
        std::optional<QPointF> dot;
    };
    // Worked from the inset area, which starts at 12.5, 22.5: x is 12.5 + 100 × index / (count -
    // 1) and y is 22.5 + 13 × value, so 0 lies at the top and 1 at 35.5. Gaps keep their place in
    // the count, which puts the fourth of five points at 87.5. A single entry has no spacing to
    // work with and goes to the middle. 1.5 gives 42, below the area, as values are not limited.
    const Case cases[] = {
        {"empty", {}, {}, std::nullopt},
        {"only gaps", {std::nullopt, std::nullopt}, {}, std::nullopt},
        {"one point in the middle", {0.5}, {{{62.5, 29}}}, QPointF(62.5, 29)},
        {"gap splits",
         {0, 1, std::nullopt, 0.5, 0.5},
         {{{12.5, 22.5}, {37.5, 35.5}}, {{87.5, 29}, {112.5, 29}}},
         QPointF(112.5, 29)},
        {"trailing gaps", {0, 0.2, std::nullopt, std::nullopt}, {{{12.5, 22.5}, {12.5 + 100 / 3.0, 25.1}}},
         QPointF(12.5 + 100 / 3.0, 25.1)},
        {"not clamped", {1.5, std::nullopt}, {{{12.5, 42}}}, QPointF(12.5, 42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RankHistoryShape shape = rankHistoryShape(c.spark, rect);
        Points got = pieces(shape.line);
        // The sizes are asserted, not just expected, because the loops below index both lists by
        // the drawn one.
        ASSERT_EQ(got.size(), c.pieces.size());
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), c.pieces[i].size()) << "piece " << i;
            for (size_t k = 0; k < got[i].size(); ++k) {
                EXPECT_NEAR(got[i][k].x(), c.pieces[i][k].x(), 1e-9);
                EXPECT_NEAR(got[i][k].y(), c.pieces[i][k].y(), 1e-9);
            }
        }
        // Has to stop the test on a mismatch, as the block below reads `shape.dot` whenever a dot
        // is expected.
        ASSERT_EQ(shape.dot.has_value(), c.dot.has_value());
        if (c.dot) {
            EXPECT_NEAR(shape.dot->x(), c.dot->x(), 1e-9);
            EXPECT_NEAR(shape.dot->y(), c.dot->y(), 1e-9);
        }
    }
}

TEST(KeywordCells, SparklineDotColourFollowsTheChange) {
    KitTestApp::ensure();
    const Theme& t = light();
    struct Case {
        std::optional<int> delta;
        QColor colour;
    };
    // Only the sign of the change counts, and no change looks the same as an unknown one.
    const Case cases[] = {{4, t.good}, {-2, t.bad}, {0, t.secondary}, {std::nullopt, t.secondary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta ? *c.delta : 999);
        // The dot of a one-point history sits in the middle, at (52.5, 9).
        QImage image = drawn({105, 18}, 4, [&](QPainter& p) { paintRankHistory(p, QRectF(0, 0, 105, 18), {0.5}, c.delta, t); });
        // The middle of the dot, 52.5 and 9 points, times 4.
        EXPECT_TRUE(near(image.pixelColor(210, 36), c.colour))
            << image.pixelColor(210, 36).name(QColor::HexArgb).toStdString();
    }
    // A history of gaps alone draws nothing at all, even with a change of 3 that would otherwise
    // colour a dot.
    QImage none = drawn({105, 18}, 1, [&](QPainter& p) {
        paintRankHistory(p, QRectF(0, 0, 105, 18), {std::nullopt, std::nullopt}, 3, t);
    });
    QImage empty(none.size(), none.format());
    empty.fill(Qt::transparent);
    EXPECT_EQ(none, empty);
}

TEST(KeywordCells, ShimmerStandsStillAtAFifthWhenNothingMayMove) {
    KitTestApp::ensure();
    const QRectF bar(0, 0, 100, 6);
    auto shimmer = [&](double phase, const UiContext& context) {
        return drawn(bar.size(), 2, [&](QPainter& p) { paintShimmerBar(p, bar, phase, light(), context); });
    };
    // The reference is drawn with motion allowed and the still phase passed in. The frozen
    // contexts must match it whatever phase they get, so that snapshots come out the same each
    // time.
    QImage still = shimmer(kShimmerStillPhase, animating());
    for (const UiContext& context : {snapshot(), reduced()}) {
        SCOPED_TRACE(context.snapshot ? "snapshot" : "reduce motion");
        for (double phase : {-1.0, 0.0, 0.7, 1.0}) EXPECT_EQ(shimmer(phase, context), still) << phase;
    }
    // The still highlight peaks in the middle: it starts at a fifth and is 0.6 wide.
    int brightest = 0;
    // Row 6 is the middle of the 12 pixel rows. The strict comparison keeps the leftmost of
    // equally strong pixels.
    for (int x = 0; x < still.width(); ++x)
        if (still.pixelColor(x, 6).alpha() > still.pixelColor(brightest, 6).alpha()) brightest = x;
    // A fifth plus half of 0.6 is 0.5, so the peak falls at 50 of the bar's 100 points.
    EXPECT_NEAR(brightest / 2.0, 50, 2);
    // When moving, the phase moves it; at -1 it is wholly before the bar.
    EXPECT_NE(shimmer(0.5, animating()), still);
    // The radius of 3 is half the bar's height. Shape, colour and antialiasing all have to agree
    // with the bare track of the shimmer bar, since the images are compared exactly.
    QPainterPath capsule;
    capsule.addRoundedRect(bar, 3, 3);
    QImage track = drawn(bar.size(), 2, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(capsule, quaternaryStyle(light()));
    });
    EXPECT_EQ(shimmer(-1, animating()), track);
}

TEST(KeywordCells, ShimmerPhaseSweepsForwardAndRepeats) {
    double period = shimmerPeriod();
    // About 1.09; the phase goes from -1 to 1 in this time.
    EXPECT_NEAR(period, 0.6 / 0.55, 1e-9);
    EXPECT_DOUBLE_EQ(shimmerPhaseAt(0), -1);
    double previous = -1;
    // Stops at 19 of 20 steps because the phase starts over at a full period, where it would no
    // longer be greater than the one before.
    for (int step = 1; step < 20; ++step) {
        double phase = shimmerPhaseAt(period * step / 20);
        EXPECT_GT(phase, previous) << step;
        previous = phase;
    }
    // Just short of the period for the same reason: at the period itself the phase would be back
    // at -1.
    EXPECT_NEAR(shimmerPhaseAt(period * 0.999), 1, 0.01);
    // Whole periods drop out, so 2.25 of them equal a quarter of one.
    EXPECT_NEAR(shimmerPhaseAt(period * 2.25), shimmerPhaseAt(period * 0.25), 1e-9);
    // Ease-out: past the middle of the bar before half the time is gone.
    EXPECT_GT(shimmerPhaseAt(period * 0.4), 0);
}

TEST(KeywordCells, PopCellStatesDrawTheirOwnPieces) {
    KitTestApp::ensure();
    const QRectF rect(0, 0, 120, 20);
    // Draws a cell of 120 × 20 points with a 60-point bar at 2 pixels per point. Motion is
    // allowed, as otherwise the phase could not make any difference to the picture.
    auto cell = [&](PopState state, bool resolving, double phase = 0.5) {
        return drawn(rect.size(), 2, [&](QPainter& p) {
            paintPopCell(p, rect, state, resolving, 60, phase, light(), animating());
        });
    };
    // `resolving` only matters while waiting.
    EXPECT_EQ(cell(PopState::value(40), true), cell(PopState::value(40), false));
    EXPECT_EQ(cell(PopState::noData(), true), cell(PopState::noData(), false));
    // Waiting while resolving shows the shimmer, and waiting otherwise shows the pending bar.
    EXPECT_NE(cell(PopState::waiting(), true), cell(PopState::waiting(), false));
    // The shimmer's phase reaches the cell; the pending bar ignores it.
    EXPECT_NE(cell(PopState::waiting(), true, -0.4), cell(PopState::waiting(), true, 0.5));
    EXPECT_EQ(cell(PopState::waiting(), false, -0.4), cell(PopState::waiting(), false, 0.5));
    // The bar ends at the trailing edge: 40 of a 60-point bar is filled from x = 60.
    QImage value = cell(PopState::value(40), false);
    // The middle of the 40 pixel rows, where the bar's round end starts furthest left.
    int y = 20;
    int firstFill = -1;
    for (int x = 0; x < value.width() && firstFill < 0; ++x)
        if (near(value.pixelColor(x, y), light().accent)) firstFill = x;
    // The cell is 120 points wide and the bar 60, so it starts at 60. A value of 40 fills 40 % of
    // it, 24 points, and the fill ends at 84.
    EXPECT_NEAR(firstFill / 2.0, 60, 1);
    EXPECT_NEAR(reach(value, y, light().accent) / 2.0, 60 + 24, 1);
}

TEST(KeywordCells, SpokenLabelsAndHelp) {
    struct Case {
        QString got;
        const char* expected;
    };
    // The spoken number is not limited as the drawn bar is: -3 and 1234 are read out as they are,
    // without a thousands separator. Difficulties are rounded, 42.7 to 43, and -0.4 comes out as 0
    // with no minus sign. The help text shows a dash for an unknown difficulty but leaves out the
    // model's part when that is unknown.
    const Case cases[] = {
        {popCellLabel(PopState::value(72), true), "Popularity 72 of 100"},
        {popCellLabel(PopState::noData(), false), "Popularity: no data from Apple"},
        {popCellLabel(PopState::waiting(), true), "Popularity syncing"},
        {popCellLabel(PopState::waiting(), false), "Popularity waiting for the Apple Ads sync"},
        {popBarLabel(-3), "Popularity -3 of 100"},
        {popBarLabel(1234), "Popularity 1234 of 100"},
        {shimmerBarLabel(), "Popularity syncing"},
        {rankText(std::nullopt), "–"},
        {rankText(1), "#1"},
        {rankText(1200), "#1200"},
        {rankLabel(std::nullopt), "Not ranked"},
        {rankLabel(7), "Rank 7"},
        {rankDeltaLabel(7, 3), "Rank 7, Up 3"},
        {rankDeltaLabel(12, -1500), "Rank 12, Down 1500"},
        {rankDeltaLabel(std::nullopt, std::nullopt), "Not ranked, Unknown"},
        {rankDeltaLabel(4, 0), "Rank 4, No change"},
        {rankHistoryLabel(""), "Rank history"},
        {rankHistoryLabel("Rank history of habit tracker"), "Rank history of habit tracker"},
        {difficultyLabel(std::nullopt), "Difficulty unknown"},
        {difficultyLabel(42.7), "Difficulty 43 of 100"},
        {difficultyLabel(18.9), "Difficulty 19 of 100"},
        {difficultyLabel(18.2), "Difficulty 18 of 100"},
        {difficultyLabel(-0.4), "Difficulty 0 of 100"},
        {difficultyHelp(42.7, 37.2), "Difficulty 43 · our model 37"},
        {difficultyHelp(std::nullopt, 37), "Difficulty – · our model 37"},
        {difficultyHelp(60, std::nullopt), "Difficulty 60"},
        {tagChipLabel("ios 17"), "Tag ios 17"},
    };
    KitTestApp::ensure();
    // As a std::string the label is compared by its text, in UTF-8, which the dash and the middle
    // dot in the expected strings need.
    for (const Case& c : cases) EXPECT_EQ(c.got.toStdString(), c.expected);
}

TEST(KeywordCells, RowFlashTintsBeyondTheCell) {
    const Theme& t = light();
    const QRectF cell(20, 10, 40, 20);
    struct Case {
        std::optional<bool> flash;
        QColor colour;
    };
    // True is a change for the better, false one for the worse, and no value means no flash, for
    // which the expected pixel stays fully transparent.
    const Case cases[] = {{true, t.good}, {false, t.bad}, {std::nullopt, QColor(Qt::transparent)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flash ? (*c.flash ? "better" : "worse") : "none");
        QImage image = drawn({80, 40}, 1, [&](QPainter& p) { paintRowFlash(p, cell, c.flash, t); });
        QColor expected = c.colour;
        if (c.flash) expected.setAlphaF(Theme::motion.flashOpacity);
        // The cell covers x 20 to 60 and y 10 to 30. The tint reaches about 10 points past it at
        // the sides and 5 above and below: 11, 5 and 68, 34 are still tinted, while the points
        // tested next lie just beyond it.
        for (QPoint inside : {QPoint(40, 20), QPoint(11, 5), QPoint(68, 34)})
            EXPECT_TRUE(near(image.pixelColor(inside), expected)) << inside.x() << "," << inside.y();
        for (QPoint outside : {QPoint(9, 20), QPoint(70, 20), QPoint(40, 3), QPoint(40, 36)})
            EXPECT_EQ(image.pixelColor(outside).alpha(), 0) << outside.x() << "," << outside.y();
    }
}

TEST(KeywordCells, TagChipGrowsWithItsText) {
    KitTestApp::ensure();
    QString longTag = "a tag far longer than any column it sits in";
    QSizeF small = tagChipSize("ios"), big = tagChipSize(longTag);
    EXPECT_EQ(small.height(), big.height());
    // The chip has no widest size at which it would cut the tag short.
    EXPECT_GT(big.width(), small.width() + 150);
    // All of the text is inside the chip: nothing is drawn past its right end.
    QImage image = drawn(big + QSizeF(20, 0), 2, [&](QPainter& p) {
        // `near` compares alpha as well, so the pixels need an opaque ground before the text
        // colour can match.
        p.fillRect(QRectF(QPointF(0, 0), big + QSizeF(20, 0)), Qt::white);
        paintTagChip(p, QRectF(QPointF(0, 0), big), longTag, light());
    });
    QColor text = light().accentText;
    int lastText = 0;
    // Columns are the outer loop, so the last match is the rightmost column with text in it,
    // whichever row it is in.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (near(image.pixelColor(x, y), text, 60)) lastText = x;
    // Text should end about 6 points before the chip's right end. Up to 8 points less is accepted,
    // as is 1 point more, because the last letter does not fill its space exactly.
    EXPECT_GT(lastText / 2.0, big.width() - 6 - 8);
    EXPECT_LT(lastText / 2.0, big.width() - 6 + 1);
}

// Gives the widget tests a parent window with a chosen context. The fixture owns the host, and the
// host owns the views made in it, which is why the tests create them with a plain `new`.
class CellWidgets : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
    QWidget* host(const UiContext& context) {
        // Replaces the host of an earlier call and destroys it together with its views, so
        // pointers to those views must not be used after this.
        host_ = std::make_unique<QWidget>();
        // Set before the host is handed out, so a view finds the context already in place when it
        // is constructed.
        UiContext::set(host_.get(), context);
        return host_.get();
    }
    std::unique_ptr<QWidget> host_;
};

TEST_F(CellWidgets, ShimmerSweepsOnlyWhileShownAndAllowedToMove) {
    struct Case {
        const char* name;
        UiContext context;
        bool sweeps;
    };
    const Case cases[] = {{"animating", animating(), true}, {"snapshot", snapshot(), false},
                          {"reduce motion", reduced(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* view = new KeywordCellView(Cell::shimmer(60, 5), host(c.context));
        // Having a shimmer and permission to move is not enough: the sweep waits for the view to
        // be shown.
        EXPECT_FALSE(view->sweeping());  // not on screen yet
        host_->show();
        EXPECT_EQ(view->sweeping(), c.sweeps);
        host_->hide();
        EXPECT_FALSE(view->sweeping());
        // Back at -1 the highlight lies wholly before the bar, so the next showing starts from the
        // beginning and not midway.
        EXPECT_EQ(view->phase(), -1);
    }
}

TEST_F(CellWidgets, ShimmerStopsAtItsNextFrameWhenMotionIsSwitchedOff) {
    auto* view = new KeywordCellView(Cell::shimmer(60, 5), host(animating()));
    host_->show();
    ASSERT_TRUE(view->sweeping());
    UiContext::set(host_.get(), reduced());
    // Found through the object tree, so the view has to stay the parent of its animation.
    auto* sweep = view->findChild<QVariantAnimation*>();
    ASSERT_NE(sweep, nullptr);
    // Moves the animation by hand instead of waiting for its timer. Half the duration is away from
    // both ends, so the value changes and the view gets its frame.
    sweep->setCurrentTime(sweep->duration() / 2);  // the next frame of the sweep
    EXPECT_FALSE(view->sweeping());
    EXPECT_EQ(view->phase(), -1);
}

TEST_F(CellWidgets, PopCellStartsAndStopsItsShimmerWithItsState) {
    auto* view = new KeywordCellView(Cell::pop(PopState::waiting(), false, 60), host(animating()));
    host_->show();
    EXPECT_FALSE(view->sweeping());
    EXPECT_EQ(view->accessibleName(), "Popularity waiting for the Apple Ads sync");
    // The view is already on screen, so the new content itself has to start the sweep; no show
    // event will follow.
    view->setContent(Cell::pop(PopState::waiting(), true, 60));
    EXPECT_TRUE(view->sweeping());
    EXPECT_EQ(view->accessibleName(), "Popularity syncing");
    // `resolving` is still true here: a known value ends the sweep whatever that flag says.
    view->setContent(Cell::pop(PopState::value(55), true, 60));
    EXPECT_FALSE(view->sweeping());
    EXPECT_EQ(view->accessibleName(), "Popularity 55 of 100");
}

TEST_F(CellWidgets, DifficultyCellCarriesItsHelpText) {
    auto* view = new KeywordCellView(Cell::difficulty(43.4, 37), host(snapshot()));
    EXPECT_EQ(view->toolTip(), "Difficulty 43 · our model 37");
    EXPECT_EQ(view->accessibleName(), "Difficulty 43 of 100");
    EXPECT_EQ(view->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    // Uses `host_.get()` and not `host()`, which would destroy the first view along with its
    // window. The tag looks like markup to prove that it is kept as plain text.
    auto* tag = new KeywordCellView(Cell::tag("<b>bold</b>"), host_.get());
    EXPECT_EQ(tag->accessibleName(), "Tag <b>bold</b>");
    // Widget sizes are whole numbers, so the chip's width is rounded up; rounding down could cut
    // its end.
    EXPECT_EQ(tag->sizeHint().width(), int(std::ceil(tagChipSize("<b>bold</b>").width())));
}

// Three rows with every cell kind, flashed rows included, the loose bars and
// the rating views, in light and dark.
QImage renderTable(Appearance appearance) {
    using namespace KeywordTableSample;
    const Theme& t = Theme::of(appearance);
    // A snapshot context holds the shimmer still, so repeated runs draw the same picture.
    UiContext context = snapshot();
    context.appearance = appearance;
    // The difficulties 22.4, 47.6 and 73 fall into the three colour bands, and the last fields
    // cover a row without a flash, a better one and a worse one.
    const std::vector<Row> rows = {
        {"habit tracker", PopState::value(64), false, 3, 4, sparkOfRanks({12, 10, 9, 9, 8, 7, 7, 5, 4, 3}), 22.4,
         "core", std::nullopt},
        {"daily planner", PopState::noData(), false, 48, -9, sparkOfRanks({30, 35, 0, 0, 41, 44, 52, 48, 0, 0}), 47.6,
         "seasonal", true},
        {"mood journal", PopState::waiting(), true, std::nullopt, std::nullopt, sparkOfRanks({60, 80, 100, 0, 90}), 73,
         "rival", false},
    };
    const double top = 40, left = 16;
    // At two pixels per point, as on the screens the board is looked at on.
    QImage image(QSize(760, 300) * 2, QImage::Format_ARGB32_Premultiplied);
    // Has to come before the painter is made, so that everything below can be laid out in 760 ×
    // 300 points.
    image.setDevicePixelRatio(2);
    image.fill(t.windowBackground);
    QPainter p(&image);
    double x = left;
    p.setFont(Theme::asMicro());
    p.setPen(t.secondary);
    // Follows the table's column widths and padding to put each title above its cells: the first
    // to the left, the others to the right.
    for (size_t c = 0; c < kWidths.size(); ++c) {
        p.drawText(QRectF(x + kPad, 16, kWidths[c] - 2 * kPad, 20),
                   Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight), kHeaders[c]);
        x += kWidths[c];
    }
    const double rowHeight = 32;
    // The phase of -1 would hide the highlight, but the snapshot context overrides it with the
    // still one.
    paintTable(p, QPointF(left, top), rows, rowHeight, -1, t, context);
    // Loose pieces: bars at 0, 50 and 150, the shimmer, the pending bar.
    double y = top + 3 * rowHeight + 20;
    // Each bar is 80 wide and starts 90 after the one before; the shimmer and the pending bar
    // continue the row at 270 and 360.
    for (int i = 0; i < 3; ++i) paintPopBar(p, QRectF(left + i * 90, y, 80, 6), std::array{0, 50, 150}[size_t(i)], t);
    paintShimmerBar(p, QRectF(left + 270, y, 80, 6), -1, t, context);
    paintPendingBar(p, QRectF(left + 360, y, 80, 6), t);
    // Stars and rings.
    y += 30;
    double starX = left;
    for (double value : {0.0, 3.5, 4.27, 5.0}) {
        paintRatingStars(p, QPointF(starX, y), value, 16, t);
        starX += ratingStarsSize(16).width() + 24;
    }
    double ringX = left + 2.5;
    // With y now at 186 the rings run from 220 to 264, inside the image's 300 points. Anything
    // added below them needs a taller image.
    for (double share : {0.0, 0.125, 0.62, 1.0}) {
        paintShareRing(p, QRectF(ringX, y + 34, 44, 44), share, t);
        ringX += 64;
    }
    p.end();
    return image;
}

TEST(KeywordCells, GalleryOfATableInLightAndDark) {
    KitTestApp::ensure();
    // Relative to the working directory; a folder that already exists is no error.
    std::filesystem::create_directories("gallery");
    QImage lightImage = renderTable(Appearance::light);
    QImage darkImage = renderTable(Appearance::dark);
    ASSERT_TRUE(lightImage.save("gallery/keyword-cells-light.png"));
    ASSERT_TRUE(darkImage.save("gallery/keyword-cells-dark.png"));
    // The pictures are meant to be looked at. All that is checked is that they can be saved and
    // that the appearance changes them.
    EXPECT_NE(lightImage, darkImage);
}

// The sample rows at `ratio` pixels per point from `top`, every cell kind
// in every state, with the shimmer moving.
QImage paintedRows(Appearance appearance, double ratio, double top, double rowHeight,
                   const std::vector<KeywordTableSample::Row>& rows) {
    const Theme& t = Theme::of(appearance);
    UiContext context = animating();
    context.appearance = appearance;
    // Twelve rows of 29.25 from 3 at ratio 1.5 give (3 + 351 + 4) × 1.5 = 537 pixels in height. A
    // fractional result is rounded to whole pixels.
    QImage image(QSizeF(720 * ratio, (top + rowHeight * double(rows.size()) + 4) * ratio).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(t.windowBackground);
    QPainter p(&image);
    // A fixed phase of 0.35 keeps the shimmer partway along the bar and the same in each call,
    // which an exact comparison needs.
    KeywordTableSample::paintTable(p, QPointF(3, top), rows, rowHeight, 0.35, t, context);
    p.end();
    return image;
}

// Builds twelve rows from the index and `shift` alone, so equal arguments give equal data. A shift
// of 1 changes the keywords and numbers but not which fields are missing. The different remainders
// mix the states across the rows.
std::vector<KeywordTableSample::Row> cacheRows(int shift) {
    using namespace KeywordTableSample;
    std::vector<Row> rows;
    for (int i = 0; i < 12; ++i) {
        Row row;
        row.keyword = QStringLiteral("keyword %1").arg(i + shift);
        // Rows 2, 6 and 10 wait, and of these only row 6 is resolving, so the table has one
        // shimmer and two pending bars.
        row.pop = i % 4 == 3 ? PopState::noData() : i % 4 == 2 ? PopState::waiting() : PopState::value(i * 9 + shift);
        row.resolving = i % 3 == 0;
        // Rows 4 and 9 have no rank.
        if (i % 5 != 4) row.rank = 1 + (i * 7 + shift) % 120;
        // Rows 2, 5, 8 and 11 have no change. The others go from -6 in row 0 through 0 in row 7 to
        // 6 in row 4, before the shift is added.
        if (i % 3 != 2) row.delta = (i % 5 - 2) * 3 + shift;
        // A few rows share their history, as they share their bars: a kept
        // line is laid at every place it repeats.
        row.spark = sparkOfRanks({12 + i % 3 + shift, 10, i % 2 ? 0 : 9, 9, 8 + shift, 7, 5, 4, 3});
        // Missing in rows 5 and 11. The others run from 0.4 to 99.4 and so reach all three colours
        // of the gauge.
        if (i % 6 != 5) row.difficulty = i * 11 % 100 + 0.4;
        row.tag = i % 2 ? QStringLiteral("core") : QStringLiteral("seasonal");
        // Rows 1 and 9 flash as better and row 5 as worse; the others do not flash.
        if (i % 4 == 1) row.flash = i % 8 == 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Kept texts and shapes give the pixels a fresh paint gives: first paint and
// repeat, in both appearances one after the other (a change of theme), with
// changed data, at whole and fractional pixel ratios and row positions.
TEST(KeywordCells, KeptPaintsMatchFreshOnesPixelForPixel) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        double ratio, top, rowHeight;
    } cases[] = {
        {"two pixels per point", 2, 4, 28},
        {"one pixel per point", 1, 4, 28},
        {"rows between pixels", 1, 4.25, 28.5},
        {"one and a half", 1.5, 3, 29.25},
    };
    // Cleared once and not between the cases, so what was kept for one ratio, data set or
    // appearance may still be there for the next. A kept paint that ignored one of these
    // differences would show up as a mismatch.
    PaintCache::clear();
    for (const Case& c : cases) {
        for (int shift : {0, 1}) {
            for (Appearance appearance : {Appearance::light, Appearance::dark}) {
                SCOPED_TRACE(std::string(c.name) + (shift ? ", changed data" : "") +
                             (appearance == Appearance::dark ? ", dark" : ", light"));
                const std::vector<KeywordTableSample::Row> rows = cacheRows(shift);
                // The reference is painted with the cache off, so it cannot contain anything kept
                // from an earlier round.
                PaintCache::setEnabled(false);
                const QImage fresh = paintedRows(appearance, c.ratio, c.top, c.rowHeight, rows);
                PaintCache::setEnabled(true);
                // The first paint with the cache on can fill it and the second can draw from it.
                // Both are held against the reference, as an error in storing and one in reusing
                // would show at different times.
                const QImage first = paintedRows(appearance, c.ratio, c.top, c.rowHeight, rows);
                const QImage again = paintedRows(appearance, c.ratio, c.top, c.rowHeight, rows);
                EXPECT_TRUE(first == fresh);
                EXPECT_TRUE(again == fresh);
            }
        }
    }
}

}  // namespace
