// The trend of a change, and the change label's arrow, text, colours and
// spoken text, checked in drawn pixels where colour carries the meaning.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include <QPainter>

#include "ui/KitTestApp.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/DeltaLabel.h"

namespace {

// With several pixels to a point, strokes and letters have pixels they cover entirely; `holds`
// looks for those and passes over the half-covered edges.
constexpr double kRatio = 4;

struct Drawn {
    QImage image;  // at kRatio pixels per point
    QSizeF size;
};

Drawn draw(std::optional<long long> delta, bool higherIsBetter, const Theme& theme) {
    QFont font = Theme::asHero();
    QSizeF size = deltaLabelSize(delta, higherIsBetter, font);
    // The size is in points, so it is scaled to pixels and rounded up, with 2 spare points at the
    // right: 30.5 by 20 points gives 130 by 80 pixels.
    QImage image(int(std::ceil((size.width() + 2) * kRatio)), int(std::ceil(size.height() * kRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that the painter works in points and the label's rectangle
    // needs no scaling.
    image.setDevicePixelRatio(kRatio);
    // A new QImage holds undefined pixels, and the checks read alpha.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDeltaLabel(painter, QRectF(QPointF(0, 0), size), delta, higherIsBetter, font, theme);
    return {image, size};
}

// Whether some pixel of the region (in points) shows the colour at full strength.
bool holds(const QImage& image, const QRectF& region, const QColor& colour) {
    double r = image.devicePixelRatio();
    // Rounded outwards to whole pixels, then cut to the image so that pixelColor is not asked for
    // a point outside it. An empty region holds no colour.
    QRect pixels = QRectF(region.topLeft() * r, region.size() * r).toAlignedRect() & image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            // Alpha is measured against the colour's own, so a translucent colour can match too;
            // the margin of 8 absorbs rounding in premultiplied storage.
            if (c.alpha() >= colour.alpha() - 8 && std::abs(c.red() - colour.red()) < 8 &&
                std::abs(c.green() - colour.green()) < 8 && std::abs(c.blue() - colour.blue()) < 8)
                return true;
        }
    }
    return false;
}

// True for a region that lies wholly outside the image, so a caller must pick one inside it.
bool blank(const QImage& image, const QRectF& region) {
    double r = image.devicePixelRatio();
    QRect pixels = QRectF(region.topLeft() * r, region.size() * r).toAlignedRect() & image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (image.pixelColor(x, y).alpha() != 0) return false;
    return true;
}

}  // namespace

TEST(DeltaLabel, TrendTextAndColour) {
    KitTestApp::ensure();
    enum Arrow { none, up, down };
    struct Case {
        std::optional<long long> delta;
        bool higherIsBetter;
        Trend trend;
        QString text, spoken;
        Arrow arrow;
        // A pointer to member, so that one row serves both themes; it is resolved against the
        // current theme in the last check of the loop.
        QColor Theme::*textColour;
    };
    // Trend means better or worse, not bigger or smaller, so the same 5 is up or down depending on
    // the flag. The last row is the one value whose magnitude, 2^63, does not fit in a long long,
    // so negating it would overflow.
    const Case cases[] = {
        // A rank that fell by 3 is better.
        {-3, false, Trend::up, "3", "Up 3", up, &Theme::goodText},
        {5, true, Trend::up, "5", "Up 5", up, &Theme::goodText},
        {5, false, Trend::down, "5", "Down 5", down, &Theme::badText},
        {-12, true, Trend::down, "12", "Down 12", down, &Theme::badText},
        {0, true, Trend::flat, "0", "No change", none, &Theme::secondary},
        {0, false, Trend::flat, "0", "No change", none, &Theme::secondary},
        {std::nullopt, true, Trend::unknown, "–", "Unknown", none, &Theme::secondary},
        // Shown grouped for the locale, spoken in plain digits.
        {1234, true, Trend::up, "1,234", "Up 1234", up, &Theme::goodText},
        {-1234567, false, Trend::up, "1,234,567", "Up 1234567", up, &Theme::goodText},
        {LLONG_MIN, true, Trend::down, "9,223,372,036,854,775,808", "Down 9223372036854775808", down, &Theme::badText},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const Theme& theme = Theme::of(appearance);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.spoken.toStdString() + " from " + (c.delta ? std::to_string(*c.delta) : "none") +
                         (appearance == Appearance::dark ? " dark" : " light"));
            EXPECT_EQ(trendOf(c.delta, c.higherIsBetter), c.trend);
            EXPECT_EQ(deltaText(c.delta), c.text);
            EXPECT_EQ(deltaAccessibilityText(c.delta, c.higherIsBetter), c.spoken);

            Drawn drawn = draw(c.delta, c.higherIsBetter, theme);
            double height = drawn.size.height();
            QRectF whole(QPointF(0, 0), drawn.size);
            QRectF arrowArea(0, 0, DeltaLabels::kIconSize, height);
            // Without an arrow the text starts at the left edge, with no gap kept for one. With an
            // arrow the area begins after it, so the arrow's ink cannot pass for the text's.
            double textLeft = c.arrow == none ? 0 : DeltaLabels::kIconSize + DeltaLabels::kSpacing;
            QRectF textArea(textLeft, 0, drawn.size.width() - textLeft, height);
            if (c.arrow == none) {
                EXPECT_FALSE(holds(drawn.image, whole, theme.good));
                EXPECT_FALSE(holds(drawn.image, whole, theme.bad));
            } else {
                // Both colours are tested, since finding the right one would not rule out the
                // wrong one beside it.
                EXPECT_TRUE(holds(drawn.image, arrowArea, c.arrow == up ? theme.good : theme.bad));
                EXPECT_FALSE(holds(drawn.image, arrowArea, c.arrow == up ? theme.bad : theme.good));
            }
            EXPECT_TRUE(holds(drawn.image, textArea, theme.*c.textColour));
        }
    }
}

TEST(DeltaLabel, ArrowPointsTheWayOfTheTrend) {
    KitTestApp::ensure();
    const Theme& theme = Theme::of(Appearance::light);
    // The arrow's square is centred vertically at the left; the up arrow has
    // its dot at the bottom, the down arrow at the top.
    auto dotAt = [](const Drawn& drawn, double gy) {
        // With a height of 30 and an icon of 12, top is 9; grid height 18.8 then lies at 9 + 9.4 =
        // 18.4 points, which is pixel row 74 at four pixels per point.
        double top = drawn.size.height() / 2 - DeltaLabels::kIconSize / 2;
        QPointF point(DeltaLabels::kIconSize / 2, top + gy / 24.0 * DeltaLabels::kIconSize);
        return drawn.image.pixelColor((point * kRatio).toPoint()).alpha();
    };
    Drawn better = draw(-4, false, theme);
    Drawn worse = draw(4, false, theme);
    // Each arrow is read at its dot and near the opposite edge, which must be empty, so an arrow
    // drawn upside down fails.
    EXPECT_GT(dotAt(better, 18.8), 200);
    EXPECT_EQ(dotAt(better, 3), 0);
    EXPECT_GT(dotAt(worse, 5.2), 200);
    EXPECT_EQ(dotAt(worse, 21), 0);
}

TEST(DeltaLabel, WidgetSpeaksAndSizesItself) {
    KitTestApp::ensure();
    DeltaLabel label(-2, false, Theme::asCaption());
    EXPECT_EQ(label.accessibleName(), "Up 2");
    QSize withArrow = label.sizeHint();
    label.setDelta(std::nullopt);
    EXPECT_EQ(label.accessibleName(), "Unknown");
    // The unknown state has no arrow, so the hint must be worked out anew after setDelta.
    EXPECT_LT(label.sizeHint().width(), withArrow.width());
    // The direction given at construction outlasts the unknown state: lower is still better, so 7
    // reads as down.
    label.setDelta(7);
    EXPECT_EQ(label.accessibleName(), "Down 7");

    // A right-aligned label ends at the rectangle's right edge.
    QImage image(120, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        paintDeltaLabel(painter, QRectF(0, 0, 120, 20), 5, true, Theme::asBody(), Theme::of(Appearance::light),
                        Qt::AlignRight | Qt::AlignVCenter);
    }
    // No pixel ratio is set, so points are pixels here. A left-aligned label would put ink in the
    // first 80 columns and leave the last 20 empty.
    EXPECT_TRUE(blank(image, QRectF(0, 0, 80, 20)));
    EXPECT_FALSE(blank(image, QRectF(100, 0, 20, 20)));
}
