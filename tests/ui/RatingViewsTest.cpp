// Rating stars clipped to the rating, the share ring's arc, label and the way
// it follows its share, and the empty-state art's still and moving forms.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QPainter>

#include "ui/KitTestApp.h"
#include "ui/kit/KeywordCells.h"
#include "ui/kit/Motion.h"
#include "ui/kit/RatingViews.h"

namespace {

// Each channel may differ by up to 3, as a see-through colour loses a little when stored
// premultiplied. Alpha is compared too, so an unpainted pixel does not pass for an opaque colour.
bool same(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// A new image has undefined content, so it is filled first. On a transparent ground a painted
// pixel keeps its own colour and alpha instead of a blend with a background.
QImage canvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Each rating is painted and two points per star are sampled, one on either side of its middle. A
// half star is warm on the left and faint on the right.
TEST(RatingViews, StarsFillAClipOfTheRow) {
    KitTestApp::ensure();
    const Theme& t = Theme::of(Appearance::light);
    const double size = 20;  // stars at x = 0, 21, 42, 63, 84; the row is 104 wide
    struct Case {
        double value;
        // What shows at each star's left and right flank: true = the warning fill.
        std::array<std::pair<bool, bool>, 5> filled;
    };
    const std::pair<bool, bool> full{true, true}, empty{false, false}, half{true, false};
    // Ratings outside 0 to 5 paint like the nearest end: -1 like 0 and 7.5 like 5.
    const Case cases[] = {
        {0, {empty, empty, empty, empty, empty}},   {-1, {empty, empty, empty, empty, empty}},
        {5, {full, full, full, full, full}},        {7.5, {full, full, full, full, full}},
        {3.5, {full, full, full, half, empty}},     {1.5, {full, half, empty, empty, empty}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Four pixels per point, so that the samples sit well inside a flank rather than on a
        // blurred edge.
        QImage image = canvas(QSize(104, 20) * 4);
        QPainter painter(&image);
        painter.scale(4, 4);
        paintRatingStars(painter, QPointF(0, 0), c.value, size, t);
        painter.end();
        for (int star = 0; star < 5; ++star) {
            SCOPED_TRACE(star);
            // For 3.5, the fourth star (index 3) has its centre at 73 points, pixel 292. The
            // samples at pixels 280 and 304, 3 points either way, fall on the two sides of where
            // the fill ends. The row sampled is one point below the middle of the star.
            int centre = (star * 21 + 10) * 4, y = 11 * 4;
            QColor leftFlank = image.pixelColor(centre - 12, y), rightFlank = image.pixelColor(centre + 12, y);
            EXPECT_EQ(same(leftFlank, t.warn), c.filled[star].first);
            EXPECT_EQ(same(rightFlank, t.warn), c.filled[star].second);
            // Where there is no fill, the faint base shows.
            if (!c.filled[star].second) {
                EXPECT_TRUE(same(rightFlank, quaternaryStyle(t)));
            }
        }
    }
}

TEST(RatingViews, StarsLabelHasTwoDecimalsWithAPointInAnyLocale) {
    KitTestApp::ensure();
    // A default-constructed locale takes the current default, which is put back at the end so that
    // later tests do not run in German.
    QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        double value;
        const char* label;
    };
    // German writes a decimal comma, so a label made with the default locale would read "4,27".
    // The label does not limit its value as the painting does: -1 stays "-1.00".
    const Case cases[] = {{0, "0.00 of 5 stars"}, {4.267, "4.27 of 5 stars"}, {5, "5.00 of 5 stars"},
                          {-1, "-1.00 of 5 stars"}};
    for (const Case& c : cases) EXPECT_EQ(ratingStarsLabel(c.value).toStdString(), c.label);
    RatingStars stars(3.5, 14);
    EXPECT_EQ(stars.accessibleName(), "3.50 of 5 stars");
    // Five stars of 14 and four gaps of 1 make 74, the same sum that gives 104 for stars of 20.
    EXPECT_EQ(stars.sizeHint(), QSize(74, 14));
    QLocale::setDefault(previous);
}

TEST(RatingViews, RingLabelRoundsHalvesAwayFromZero) {
    struct Case {
        double fraction;
        const char* label;
    };
    // 0.125 is exact in binary, so 12.5 is a true half: rounding to even would give 12, and
    // rounding halves up would turn -12.5 into -12 instead of -13.
    const Case cases[] = {{0.125, "13 percent in the top 10"}, {0.37, "37 percent in the top 10"},
                          {0, "0 percent in the top 10"},      {1, "100 percent in the top 10"},
                          {0.994, "99 percent in the top 10"}, {-0.125, "-13 percent in the top 10"}};
    for (const Case& c : cases) EXPECT_EQ(shareRingLabel(c.fraction).toStdString(), c.label) << c.fraction;
}

TEST(RatingViews, RingArcRunsClockwiseFromTheTop) {
    KitTestApp::ensure();
    const Theme& t = Theme::of(Appearance::light);
    // A circle of radius 40 centred at (50, 50); sample its outline at the four compass points.
    const QPoint top(50, 10), right(90, 50), bottom(50, 90), left(10, 50);
    struct Case {
        double shown;
        std::vector<QPoint> accent, track;
    };
    // A share of 0.3 is 108 degrees, past the right point at 90 but short of the bottom at 180;
    // 0.6 is 216 degrees, short of the left at 270. The top is left out of both lists because the
    // arc starts there and the pixel can hold both colours. 1.4 paints as a full ring.
    const Case cases[] = {
        {0, {}, {top, right, bottom, left}},
        {0.3, {right}, {bottom, left}},
        {0.6, {right, bottom}, {left}},
        {1, {top, right, bottom, left}, {}},
        {1.4, {top, right, bottom, left}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        QImage image = canvas({100, 100});
        QPainter painter(&image);
        paintShareRing(painter, QRectF(10, 10, 80, 80), c.shown, t);
        painter.end();
        for (QPoint p : c.accent) EXPECT_TRUE(same(image.pixelColor(p), t.accent)) << p.x() << "," << p.y();
        for (QPoint p : c.track)
            EXPECT_TRUE(same(image.pixelColor(p), quaternaryStyle(t))) << p.x() << "," << p.y();
    }
}

class Rings : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
    // The context is set on the host before the ring is made as its child, so the ring can find it
    // from the start. The host owns the ring, and a second call replaces the host, which leaves a
    // pointer from an earlier call dangling.
    ShareRing* ring(double fraction, const UiContext& context) {
        host_ = std::make_unique<QWidget>();
        UiContext::set(host_.get(), context);
        return new ShareRing(fraction, 40, host_.get());
    }
    std::unique_ptr<QWidget> host_;
};

// The test moves the animation's clock by hand instead of waiting, so the values do not depend on
// the speed of the machine.
TEST_F(Rings, GrowsFromEmptyAndFollowsChangesFromTheShareOnScreen) {
    ShareRing* view = ring(0.5, UiContext{});
    EXPECT_EQ(view->shown(), 0);
    host_->show();
    // The pointer is kept through both later changes, so the ring has to reuse this one animation
    // rather than make a new one for each share.
    QAbstractAnimation* change = view->animation();
    ASSERT_EQ(change->state(), QAbstractAnimation::Running);
    EXPECT_EQ(change->duration(), 600);
    change->setCurrentTime(600);
    EXPECT_DOUBLE_EQ(view->shown(), 0.5);

    view->setFraction(0.9);
    // The spoken name gives the new share at once, while the arc still has to travel there.
    EXPECT_EQ(view->accessibleName(), "90 percent in the top 10");
    change->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(view->shown(), 0.5);  // from the old share, not from empty
    change->setCurrentTime(300);
    // Going from 0.5 to 0.9 at an even pace would stand at 0.7 after 300 of 600 milliseconds. The
    // value is also kept as the expected start of the next change.
    double midway = view->shown();
    EXPECT_GT(midway, 0.7);  // ease-out: more than half the way at half the time
    EXPECT_LT(midway, 0.9);

    // A change while moving starts from wherever the arc stands.
    view->setFraction(0.2);
    change->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(view->shown(), midway);
    change->setCurrentTime(600);
    EXPECT_DOUBLE_EQ(view->shown(), 0.2);
}

TEST_F(Rings, JumpsWhenNothingMayMove) {
    UiContext reduced, snapshot;
    reduced.reduceMotion = true;
    snapshot.snapshot = true;
    // Either flag alone must be enough to stop the movement, so each has a context of its own.
    for (const UiContext& context : {reduced, snapshot}) {
        SCOPED_TRACE(context.snapshot ? "snapshot" : "reduce motion");
        ShareRing* view = ring(0.37, context);
        host_->show();
        // Checked straight after showing, with no time for an animation to run. The plain
        // comparison fits because the share is taken over as it is, not computed step by step.
        EXPECT_EQ(view->shown(), 0.37);
        EXPECT_NE(view->animation()->state(), QAbstractAnimation::Running);
        view->setFraction(0.8);
        EXPECT_EQ(view->shown(), 0.8);
        EXPECT_NE(view->animation()->state(), QAbstractAnimation::Running);
    }
}

TEST(EmptyArtTest, StillPictogramWhenNothingMayMoveElseTheAnimationOnce) {
    KitTestApp::ensure();
    UiContext reduced, snapshot;
    reduced.reduceMotion = true;
    snapshot.snapshot = true;
    struct Case {
        const char* name;
        UiContext context;
        bool still;
    };
    const Case cases[] = {{"snapshot", snapshot, true}, {"reduce motion", reduced, true}, {"moving", UiContext{}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        UiContext::set(&host, c.context);
        // The host already carries its context here, so the art can choose its form as it is
        // built. The host owns the art and deletes it at the end of each round.
        auto* art = new EmptyArt("empty.keywords", BrandIcon::emptyKeywords, 96, &host);
        host.show();
        EXPECT_EQ(art->sizeHint(), QSize(96, 96));
        // Exactly one of the two forms may exist. These are assertions because the branches below
        // follow the pointer they vouch for.
        ASSERT_EQ(art->still() != nullptr, c.still);
        ASSERT_EQ(art->motion() != nullptr, !c.still);
        if (c.still) {
            EXPECT_EQ(art->still()->icon(), BrandIcon::emptyKeywords);
            EXPECT_EQ(art->still()->iconStyle(), BrandIconStyle::color);
            EXPECT_EQ(art->still()->iconSize(), 96);
            // The picture is decoration, so it offers no name to be read out.
            EXPECT_TRUE(art->still()->accessibleName().isEmpty());
            EXPECT_TRUE(art->findChildren<MotionView*>().isEmpty());
        } else {
            MotionView* player = art->motion()->motion();
            ASSERT_NE(player, nullptr);
            EXPECT_TRUE(player->hasAnimation());
            // No loop: the animation starts once the host is shown and runs through a single time.
            EXPECT_FALSE(player->loop());
            EXPECT_TRUE(player->playing());
        }
    }
}

TEST(EmptyArtTest, ChoosesAgainOnceItSitsInASnapshotBoard) {
    KitTestApp::ensure();
    // Built before it has a parent, it cannot know the board draws a snapshot.
    auto* art = new EmptyArt("empty.keywords", BrandIcon::emptyKeywords, 64);
    QWidget host;
    UiContext snapshot;
    snapshot.snapshot = true;
    UiContext::set(&host, snapshot);
    // The context is already on the host when the art moves in, so the choice made without a
    // parent can be corrected. From here on the host also owns the art.
    art->setParent(&host);
    host.show();
    EXPECT_NE(art->still(), nullptr);
    EXPECT_EQ(art->motion(), nullptr);
    // A player that was merely hidden would still be found among the children, so one made before
    // the move must be gone.
    EXPECT_TRUE(art->findChildren<MotionView*>().isEmpty());
}

}  // namespace
