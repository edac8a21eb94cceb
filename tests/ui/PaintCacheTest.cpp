// The kit's paint caches against Qt's own drawing: a kept text lands where
// QPainter::drawText puts it, clipped as it clips, for every alignment, at
// whole and fractional scales and under a turned painter; a kept shape lands
// on the pixels a fresh paint covers, and paints fresh where an image could
// not match (see-through painter, turned painter).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QPainter>
#include <QPainterPath>

#include "ui/KitTestApp.h"
#include "ui/kit/PaintCache.h"
#include "ui/kit/Theme.h"

namespace PaintCacheTest {
namespace {

// `paint` on a light background at `ratio` pixels per point, with `setUp`
// applied to the painter first.
QImage canvas(double ratio, const std::function<void(QPainter&)>& setUp, const std::function<void(QPainter&)>& paint) {
    // The image is sized in pixels and the painter works in points: a ratio of 1.5 gives 360 by
    // 120 pixels that still measure 240 by 80 points, so the same coordinates fit at each scale.
    QImage image(QSize(240, 80) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(246, 245, 240));
    QPainter painter(&image);
    setUp(painter);
    paint(painter);
    // Painting ends before the image is handed back, as an image should not leave while a painter
    // is still active on it.
    painter.end();
    return image;
}

// One way to prepare the painter. The ratio goes to `canvas`, `setUp` changes the painter before
// anything is drawn, and the name shows up in the trace of a failure.
struct Painter {
    const char* name;
    double ratio;
    std::function<void(QPainter&)> setUp;
};

// The list is built once and shared by the text and the shape test. Its moves are fractions of a
// pixel on purpose: 0.25 points at a ratio of 1.5 is 0.375 pixels, so a kept image cannot simply
// be put down on whole pixels.
const std::vector<Painter>& painters() {
    static const std::vector<Painter> all = {
        {"plain", 1, [](QPainter&) {}},
        {"two pixels per point", 2, [](QPainter&) {}},
        {"moved between pixels", 1, [](QPainter& p) { p.translate(0.3, 0.45); }},
        {"scaled by one and a half", 1.5, [](QPainter& p) { p.translate(0.25, 0); }},
        {"turned", 1, [](QPainter& p) {
             // The move comes before the turn, so the turn is about the point (40, 10). Turning by
             // 8 degrees shifts a point 80 down by about 11 to the left (80 times the sine of 8
             // degrees), which the 40 makes up for, so the left edge stays on the canvas.
             p.translate(40, 10);
             p.rotate(8);
         }},
    };
    return all;
}

// Qt draws each text once for every painter and font, then the cache draws it twice. The images
// are compared pixel for pixel with no tolerance, so a shift by part of a pixel or a different
// clip edge fails.
TEST(PaintCache, TextsLandWhereDrawTextPutsThem) {
    // Fonts need a running Qt application, so this has to come before the theme's fonts are asked
    // for.
    KitTestApp::ensure();
    struct Case {
        const char* name;
        int flags;
        QString text;
        // Position and size in points, mostly with fractions, so that aligned text starts between
        // pixels even under the plain painter.
        QRectF rect;
    } cases[] = {
        {"left", Qt::AlignLeft | Qt::AlignVCenter, "keyword phrase", {6.5, 3.25, 150, 28}},
        {"right", Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, "#137", {6, 3.7, 61.3, 28}},
        {"centred", Qt::AlignCenter | Qt::TextSingleLine, "seasonal", {10.2, 2, 70.7, 17.5}},
        {"bottom right", Qt::AlignRight | Qt::AlignBottom, "1,204", {3, 5, 90, 40.4}},
        {"top", Qt::AlignLeft | Qt::AlignTop, "top", {3, 5.5, 90, 40}},
        {"wider than its box, clipped", Qt::AlignLeft | Qt::AlignVCenter, "a keyword far too long", {4, 4, 60.5, 22}},
        {"wider, right, clipped", Qt::AlignRight | Qt::AlignVCenter, "a keyword far too long", {4, 4, 60.5, 22}},
        {"wider, not clipped", Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, "a keyword far too long",
         {4, 4, 60.5, 22}},
        {"right to left", Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("\u05DC\u05D9\u05DE\u05D5\u05D3 \u05E9\u05E4\u05D4"),
         {4, 4, 120, 22}},
        {"spaces at the ends", Qt::AlignRight | Qt::AlignVCenter, " spaced ", {4, 4, 120, 22}},
        {"a tab and a break", Qt::AlignLeft | Qt::AlignVCenter, "one\ttwo\nthree", {4, 4, 160, 22}},
        {"nothing", Qt::AlignLeft | Qt::AlignVCenter, "", {4, 4, 60, 22}},
    };
    const QFont fonts[] = {Theme::asBody(), Theme::asMicro()};
    // Cleared once, not for each painter: what was kept under one painter is still there when the
    // next one draws the same text, so an entry wrongly shared between them would show.
    PaintCache::clear();
    for (const Painter& painter : painters())
        for (const QFont& font : fonts)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(painter.name) + ", " + c.name + ", " + std::to_string(font.pixelSize()));
                // Both sides go through this helper and get the same font and pen, which leaves
                // the drawing call as the one difference. The pen is see-through (alpha 200 of
                // 255), so ink laid down twice would come out darker and fail.
                auto draw = [&](const std::function<void(QPainter&)>& text) {
                    return canvas(painter.ratio, painter.setUp, [&](QPainter& p) {
                        p.setFont(font);
                        p.setPen(QColor(20, 30, 40, 200));
                        text(p);
                    });
                };
                const QImage expected = draw([&](QPainter& p) { p.drawText(c.rect, c.flags, c.text); });
                // The second round repeats a call that has just been made, so it covers drawing
                // from what the first round left behind.
                for (int round = 0; round < 2; ++round)
                    EXPECT_TRUE(draw([&](QPainter& p) { PaintCache::drawText(p, c.rect, c.flags, c.text); }) == expected)
                        << "round " << round;
            }
}

// Each question is put twice, so that both a first answer and a repeated one are held against
// Qt's. The comparison is exact, fractions of a point included.
TEST(PaintCache, WidthsAndElidedTextsAreQtsOwn) {
    KitTestApp::ensure();
    const QFont font = Theme::asBody();
    const QFontMetricsF metrics(font);
    for (const QString& text : {QString("habit tracker"), QString("#12"), QString("")}) {
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(PaintCache::advance(font, text), metrics.horizontalAdvance(text));
            // The widths run from no room at all to 500 points. With 41.5, a width cut to a whole
            // number somewhere on the way could give another text than Qt's.
            for (double width : {0.0, 20.0, 41.5, 500.0})
                EXPECT_EQ(PaintCache::elided(font, text, width), metrics.elidedText(text, Qt::ElideRight, width));
        }
    }
    // Another font is another entry.
    EXPECT_NE(PaintCache::advance(Theme::asMicro(), "habit tracker"), PaintCache::advance(font, "habit tracker"));
}

// The shapes are painted directly for the expected image, then through the cache twice, and must
// match exactly under each pairing of painter and setting.
TEST(PaintCache, ShapesLandOnThePixelsAFreshPaintCovers) {
    KitTestApp::ensure();
    const QColor fill(30, 110, 240, 170);
    // Half the height as radius gives round ends: a place 4 high has corners of radius 2.
    auto capsule = [&](QPainter& p, const QRectF& r) {
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, fill);
    };
    // For the rectangle at (10, 18), 40 wide and 12 high, the line runs (10, 18), (30, 24), (50,
    // 20), (50, 30). Its last stretch lies on the right edge, so half of the 1.2 pen, 0.6 points,
    // falls outside the rectangle.
    auto line = [&](QPainter& p, const QRectF& r) {
        p.setPen(QPen(fill, 1.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({r.topLeft(), r.center(), QPointF(r.right(), r.top() + 2), r.bottomRight()}));
    };
    // One size at four places with different fractions, so a shape kept for one place may not fit
    // the pixels of the next.
    const std::vector<QRectF> places = {{10, 10, 40, 4}, {60.5, 30.25, 40, 4}, {110.3, 11.7, 40, 4}, {10, 50.5, 40, 4}};
    struct Setting {
        const char* name;
        std::function<void(QPainter&)> setUp;
    } settings[] = {
        {"opaque", [](QPainter&) {}},
        {"see-through", [](QPainter& p) { p.setOpacity(0.5); }},
        {"clipped", [](QPainter& p) { p.setClipRect(QRectF(0, 0, 125.5, 80)); }},
    };
    PaintCache::clear();
    for (const Painter& painter : painters())
        for (const Setting& setting : settings) {
            SCOPED_TRACE(std::string(painter.name) + ", " + setting.name);
            // The setting comes after the painter's own set-up, so the clip rectangle is moved and
            // turned with it. Its edge at 125.5 cuts through the third place, which spans 110.3 to
            // 150.3.
            auto setUp = [&](QPainter& p) {
                painter.setUp(p);
                setting.setUp(p);
                p.setRenderHint(QPainter::Antialiasing);
            };
            auto paintAll = [&](bool kept) {
                return canvas(painter.ratio, setUp, [&](QPainter& p) {
                    for (const QRectF& place : places) {
                        if (kept) {
                            PaintCache::drawShape(p, place, 0, "capsule", capsule);
                            // The line gets a rectangle of its own below the capsule: the place
                            // (10, 10, 40, 4) becomes (10, 18, 40, 12). The fresh branch must use
                            // the same one, or the images differ for no fault of the cache.
                            PaintCache::drawShape(p, place.translated(0, 8).adjusted(0, 0, 0, 8), 1, "line", line);
                        } else {
                            capsule(p, place);
                            line(p, place.translated(0, 8).adjusted(0, 0, 0, 8));
                        }
                    }
                });
            };
            const QImage fresh = paintAll(false);
            EXPECT_TRUE(paintAll(true) == fresh);
            // Once more, now that the pass before has left its shapes in the cache.
            EXPECT_TRUE(paintAll(true) == fresh);
        }
}

TEST(PaintCache, AKeptShapeIsFoundByItsKeyAndSize) {
    KitTestApp::ensure();
    PaintCache::clear();
    int painted = 0;
    auto fill = [&](const QColor& colour) {
        // The colour is captured by value because the returned function outlives the parameter;
        // the counter is captured by reference so that each real painting is counted here.
        return [&painted, colour](QPainter& p, const QRectF& r) {
            ++painted;
            p.fillRect(r, colour);
        };
    };
    canvas(2, [](QPainter&) {}, [&](QPainter& p) {
        // The same key and size down a column: painted once.
        for (int row = 0; row < 5; ++row) PaintCache::drawShape(p, QRectF(10, 10 + row * 12, 30, 6), 0, "a", fill(Qt::red));
        // Five calls, one painting: the position is not part of what a shape is found by.
        EXPECT_EQ(painted, 1);
        // Another key or another size is painted anew.
        PaintCache::drawShape(p, QRectF(50, 10, 30, 6), 0, "b", fill(Qt::blue));
        // Key "a" again, but 31 wide instead of 30: one point more is another entry.
        PaintCache::drawShape(p, QRectF(50, 30, 31, 6), 0, "a", fill(Qt::red));
        EXPECT_EQ(painted, 3);
        // Forgotten: painted again.
        PaintCache::clear();
        PaintCache::drawShape(p, QRectF(10, 70, 30, 6), 0, "a", fill(Qt::red));
        EXPECT_EQ(painted, 4);
        // Switched off: painted every time.
        PaintCache::setEnabled(false);
        // The same key and size were painted just before, so with the cache on neither call would
        // paint and the count would stay at 4.
        PaintCache::drawShape(p, QRectF(10, 10, 30, 6), 0, "a", fill(Qt::red));
        PaintCache::drawShape(p, QRectF(10, 22, 30, 6), 0, "a", fill(Qt::red));
        // The switch is not tied to this painter, so it is turned back on for the tests that
        // follow.
        PaintCache::setEnabled(true);
        EXPECT_EQ(painted, 6);
    });
}

}  // namespace
}  // namespace PaintCacheTest
