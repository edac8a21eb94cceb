/*
 * Draws small one-colour icons from code. A table maps each name to a function that draws on a
 * 24-unit square, with short helpers building the paths and then stroking or filling them.
 * paintSymbol looks the name up, moves and scales the painter so that square fits the target rect,
 * runs the glyph and puts the painter's state back. SymbolView wraps this in a widget: it holds a
 * name, a size and either a theme role or a plain colour, and settles the colour at paint time. A
 * new icon needs only a new table entry, and its coordinates should stay within 0 to 24.
 */
#include "ui/kit/Symbol.h"

#include <cmath>
#include <functional>
#include <map>

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {

// Every glyph is drawn on a 24-unit square; the painter is scaled to the rect.
using Glyph = std::function<void(QPainter&, const QColor&)>;

// The width is in glyph units, so it scales with the icon: a width of 2 comes out 1 pixel wide
// when the 24-unit square is drawn 12 pixels wide. Round caps reach half the width past each end
// point, so a 2.4 stroke ending at x = 21 covers up to 22.2. Leave that margin when placing points
// near the edge.
QPen line(const QColor& color, double width = 2) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void stroke(QPainter& p, const QColor& color, const QPainterPath& path, double width = 2) {
    p.setPen(line(color, width));
    // An earlier fill leaves its brush set, and drawPath would use it to fill the area an open
    // path encloses, so the brush is cleared here.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void fill(QPainter& p, const QColor& color, const QPainterPath& path) {
    // Without a pen the shape keeps its exact outline; a pen left by an earlier stroke would widen
    // it by half that pen's width.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

// The path stays open. Callers that need a joined last corner call closeSubpath themselves, and
// those that need more separate strokes go on with moveTo. An empty list gives an empty path.
QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        // The first point has to be a move: a fresh QPainterPath stands at (0, 0), so a lineTo
        // would draw a stray line from the corner.
        if (first) path.moveTo(point);
        else path.lineTo(point);
        first = false;
    }
    return path;
}

// The handle leaves the rim at 45 degrees towards the lower right. `handle` counts units along
// each axis, not the length of the line. With centre (10, 10), radius 6.5 and handle 6, d is about
// 4.6, so it runs from (14.6, 14.6) to (20.6, 20.6).
QPainterPath lens(QPointF centre, double radius, double handle) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    double d = radius / std::sqrt(2.0);
    path.moveTo(centre + QPointF(d, d));
    path.lineTo(centre + QPointF(d + handle, d + handle));
    return path;
}

QPainterPath roundRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Four points at distance r, joined by curves whose control point is the centre itself. That pulls
// each side inwards and gives the concave, pinched look. The last curve ends where the first
// began.
QPainterPath sparkle(QPointF c, double r) {
    QPainterPath path;
    path.moveTo(c + QPointF(0, -r));
    path.quadTo(c, c + QPointF(r, 0));
    path.quadTo(c, c + QPointF(0, r));
    path.quadTo(c, c + QPointF(-r, 0));
    path.quadTo(c, c + QPointF(0, -r));
    return path;
}

QPainterPath star(QPointF c, double outer, double inner) {
    QPainterPath path;
    // Ten corners 36 degrees apart, even ones on the outer radius and odd ones on the inner. The
    // start angle of -90 degrees puts the first tip straight up, since y grows downwards: centre
    // (12, 12.5) with outer 10 gives (12, 2.5).
    for (int i = 0; i < 10; ++i) {
        double r = i % 2 ? inner : outer;
        double a = -M_PI / 2 + i * M_PI / 5;
        QPointF p = c + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// Eight rounded teeth (`tooth` drawn at twelve o'clock) around a round body.
QPainterPath gear(const QRectF& tooth, double body) {
    QPainterPath gear;
    // QTransform applies the call written last first: the tooth is moved so the centre is at the
    // origin, turned, then moved back. For i = 2 a tooth centred on (12, 4.5) turns 90 degrees
    // clockwise and lands on (19.5, 12).
    for (int i = 0; i < 8; ++i)
        gear.addPath(QTransform().translate(12, 12).rotate(45.0 * i).translate(-12, -12).map(roundRect(tooth, 1)));
    gear.addEllipse(QPointF(12, 12), body, body);
    return gear.simplified();
}

// An almond outline with its pupil.
void eye(QPainter& p, const QColor& c) {
    QPainterPath outline;
    outline.moveTo(2.5, 12);
    // A quadratic curve gets only halfway to its control point here: with ends at y = 12 and the
    // control at 2.5, the upper lid peaks at 7.25. The lower lid mirrors it at 16.75.
    outline.quadTo(12, 2.5, 21.5, 12);
    outline.quadTo(12, 21.5, 2.5, 12);
    stroke(p, c, outline, 1.8);
    QPainterPath pupil;
    pupil.addEllipse(QPointF(12, 12), 3.2, 3.2);
    fill(p, c, pupil);
}

// Built on the first call and kept for the rest of the run. The keys are views that don't own
// their text, so they must be string literals or something else that outlives the table. Names
// match exactly, case included. If a name is listed twice, the map keeps one entry and drops the
// other without any error.
const std::map<std::string_view, Glyph>& glyphs() {
    static const std::map<std::string_view, Glyph> table = {
        {"magnifyingglass", [](QPainter& p, const QColor& c) { stroke(p, c, lens({10, 10}, 6.5, 6)); }},
        {"chevron.down", [](QPainter& p, const QColor& c) { stroke(p, c, polyline({{6, 9}, {12, 15}, {18, 9}}), 2.4); }},
        {"chevron.up", [](QPainter& p, const QColor& c) { stroke(p, c, polyline({{6, 15}, {12, 9}, {18, 15}}), 2.4); }},
        {"chevron.left", [](QPainter& p, const QColor& c) { stroke(p, c, polyline({{15, 6}, {9, 12}, {15, 18}}), 2.4); }},
        {"chevron.right", [](QPainter& p, const QColor& c) { stroke(p, c, polyline({{9, 6}, {15, 12}, {9, 18}}), 2.4); }},
        {"arrow.right",
         [](QPainter& p, const QColor& c) {
             QPainterPath path = polyline({{4, 12}, {19, 12}});
             path.addPath(polyline({{13, 6}, {19, 12}, {13, 18}}));
             stroke(p, c, path, 2.2);
         }},
        {"checkmark", [](QPainter& p, const QColor& c) { stroke(p, c, polyline({{5, 12.5}, {10, 17.5}, {19, 6.5}}), 2.4); }},
        {"square.grid.2x2",
         [](QPainter& p, const QColor& c) {
             // Tiles of 7 units at 4 and 13 cover 4 to 11 and 13 to 20, which leaves a 2-unit gap
             // and equal margins of 4.
             for (double x : {4.0, 13.0})
                 for (double y : {4.0, 13.0}) fill(p, c, roundRect({x, y, 7, 7}, 1.8));
         }},
        {"gearshape.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath hole;
             hole.addEllipse(QPointF(12, 12), 3, 3);
             fill(p, c, gear({10, 1.5, 4, 6}, 7.5).subtracted(hole));
         }},
        {"arrowshape.turn.up.left.fill",
         [](QPainter& p, const QColor& c) {
             // The outline starts at the arrow's tip, goes up to the head's top corner and in to
             // the shaft, then curves out to the tail's end at (21, 19.5) and back under.
             // closeSubpath draws the last edge, from (10, 17) to the tip.
             QPainterPath path = polyline({{3, 10.5}, {10, 4}, {10, 8}});
             path.cubicTo(17, 8, 21, 12, 21, 19.5);
             path.cubicTo(18.5, 15.5, 15, 13.5, 10, 13.5);
             path.lineTo(10, 17);
             path.closeSubpath();
             fill(p, c, path);
         }},
        {"hourglass",
         [](QPainter& p, const QColor& c) {
             QPainterPath path = polyline({{6, 3.5}, {18, 3.5}});
             path.moveTo(6, 20.5);
             path.lineTo(18, 20.5);
             // Each side is its own subpath of two curves that meet at (12, 12), so both sides
             // touch in the neck.
             path.moveTo(7.5, 3.5);
             path.cubicTo(7.5, 9, 12, 10, 12, 12);
             path.cubicTo(12, 14, 7.5, 15, 7.5, 20.5);
             path.moveTo(16.5, 3.5);
             path.cubicTo(16.5, 9, 12, 10, 12, 12);
             path.cubicTo(12, 14, 16.5, 15, 16.5, 20.5);
             stroke(p, c, path, 1.8);
         }},
        {"plus",
         [](QPainter& p, const QColor& c) {
             QPainterPath path = polyline({{12, 5}, {12, 19}});
             path.moveTo(5, 12);
             path.lineTo(19, 12);
             stroke(p, c, path, 2.2);
         }},
        {"xmark",
         [](QPainter& p, const QColor& c) {
             QPainterPath path = polyline({{6, 6}, {18, 18}});
             path.moveTo(18, 6);
             path.lineTo(6, 18);
             stroke(p, c, path, 2.2);
         }},
        {"sidebar.trailing",
         [](QPainter& p, const QColor& c) {
             stroke(p, c, roundRect({3, 5, 18, 14}, 3), 1.8);
             QPainterPath bar = polyline({{15, 5}, {15, 19}});
             stroke(p, c, bar, 1.8);
             fill(p, c, roundRect({15.5, 6, 4.5, 12}, 1.5));
         }},
        {"sun.max.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 4.6, 4.6);
             fill(p, c, disc);
             QPainterPath rays;
             // Rays run from radius 7.4 to 10, one each 45 degrees. Their round caps add 1 at both
             // ends, so they cover 6.4 to 11 and stay 1.8 clear of the disc of radius 4.6.
             for (int i = 0; i < 8; ++i) {
                 double a = i * M_PI / 4;
                 rays.moveTo(12 + 7.4 * std::cos(a), 12 + 7.4 * std::sin(a));
                 rays.lineTo(12 + 10 * std::cos(a), 12 + 10 * std::sin(a));
             }
             stroke(p, c, rays, 2);
         }},
        {"checkmark.circle",
         [](QPainter& p, const QColor& c) {
             QPainterPath ring;
             ring.addEllipse(QPointF(12, 12), 9, 9);
             stroke(p, c, ring, 1.8);
             stroke(p, c, polyline({{8, 12.5}, {11, 15.5}, {16.5, 9}}), 2);
         }},
        {"info.circle",
         [](QPainter& p, const QColor& c) {
             QPainterPath ring;
             ring.addEllipse(QPointF(12, 12), 9, 9);
             stroke(p, c, ring, 1.8);
             stroke(p, c, polyline({{12, 11}, {12, 16.5}}), 2);
             QPainterPath dot;
             dot.addEllipse(QPointF(12, 7.6), 1.3, 1.3);
             fill(p, c, dot);
         }},
        {"arrow.down.circle",
         [](QPainter& p, const QColor& c) {
             QPainterPath ring;
             ring.addEllipse(QPointF(12, 12), 9, 9);
             stroke(p, c, ring, 1.8);
             stroke(p, c, polyline({{12, 7}, {12, 16.5}}), 1.8);
             stroke(p, c, polyline({{8, 12.8}, {12, 16.8}, {16, 12.8}}), 1.8);
         }},
        {"gearshape",
         [](QPainter& p, const QColor& c) {
             stroke(p, c, gear({10.5, 2.5, 3, 5}, 6.8), 1.6);
             QPainterPath hole;
             hole.addEllipse(QPointF(12, 12), 2.6, 2.6);
             stroke(p, c, hole, 1.6);
         }},
        {"key.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath bow;
             bow.addEllipse(QPointF(7.5, 12), 5, 5);
             bow.addEllipse(QPointF(6.5, 12), 1.6, 1.6);
             // The small circle lies wholly inside the big one, so under the odd-even rule it is a
             // hole. The winding rule would fill it in, as both circles run the same way round.
             bow.setFillRule(Qt::OddEvenFill);
             fill(p, c, bow);
             stroke(p, c, polyline({{12, 12}, {21, 12}, {21, 15.5}}), 2.4);
             stroke(p, c, polyline({{17.5, 12}, {17.5, 15}}), 2.4);
         }},
        {"checkmark.circle.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 10, 10);
             fill(p, c, disc);
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             stroke(p, c, polyline({{8, 12.5}, {11, 15.5}, {16.5, 9}}), 2.2);
             p.setCompositionMode(QPainter::CompositionMode_SourceOver);
         }},
        {"exclamationmark.triangle.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath tri = polyline({{12, 3}, {22, 20.5}, {2, 20.5}});
             tri.closeSubpath();
             fill(p, c, tri);
             // Stroking the filled triangle with round joins softens its sharp corners and grows
             // it by 0.8 on each side.
             stroke(p, c, tri, 1.6);
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             stroke(p, c, polyline({{12, 9.5}, {12, 14}}), 2);
             QPainterPath dot;
             dot.addEllipse(QPointF(12, 17), 1.1, 1.1);
             fill(p, c, dot);
             p.setCompositionMode(QPainter::CompositionMode_SourceOver);
         }},
        {"xmark.circle.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 10, 10);
             fill(p, c, disc);
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             QPainterPath cross = polyline({{8.5, 8.5}, {15.5, 15.5}});
             cross.moveTo(15.5, 8.5);
             cross.lineTo(8.5, 15.5);
             stroke(p, c, cross, 2);
             p.setCompositionMode(QPainter::CompositionMode_SourceOver);
         }},
        {"exclamationmark.circle.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 10, 10);
             fill(p, c, disc);
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             stroke(p, c, polyline({{12, 6.5}, {12, 13.5}}), 2.2);
             QPainterPath dot;
             dot.addEllipse(QPointF(12, 17), 1.3, 1.3);
             fill(p, c, dot);
             p.setCompositionMode(QPainter::CompositionMode_SourceOver);
         }},
        {"line.3.horizontal.decrease",
         [](QPainter& p, const QColor& c) {
             // The three bars are 18, 11 and 4 units long, each centred on x = 12.
             QPainterPath lines = polyline({{3, 7}, {21, 7}});
             lines.moveTo(6.5, 12);
             lines.lineTo(17.5, 12);
             lines.moveTo(10, 17);
             lines.lineTo(14, 17);
             stroke(p, c, lines, 2);
         }},
        {"exclamationmark.triangle",
         [](QPainter& p, const QColor& c) {
             QPainterPath tri = polyline({{12, 3.5}, {21.5, 20}, {2.5, 20}});
             tri.closeSubpath();
             stroke(p, c, tri, 1.8);
             stroke(p, c, polyline({{12, 9.5}, {12, 14}}), 2);
             QPainterPath dot;
             dot.addEllipse(QPointF(12, 17), 1.1, 1.1);
             fill(p, c, dot);
         }},
        {"text.magnifyingglass",
         [](QPainter& p, const QColor& c) {
             stroke(p, c, polyline({{3, 6}, {13, 6}}));
             stroke(p, c, polyline({{3, 11}, {8, 11}}));
             stroke(p, c, polyline({{3, 16}, {7, 16}}));
             // The lens with its stroke reaches left to x = 9.5. The two lower text lines stop at
             // 8 and 7, or 9 and 8 with their caps, to stay clear of it.
             stroke(p, c, lens({15, 14}, 4.5, 4.2));
         }},
        {"sparkle.magnifyingglass",
         [](QPainter& p, const QColor& c) {
             stroke(p, c, lens({10.5, 10.5}, 7, 5.5));
             fill(p, c, sparkle({10.5, 10.5}, 4));
         }},
        {"star.leadinghalf.filled",
         [](QPainter& p, const QColor& c) {
             QPainterPath outline = star({12, 12.5}, 10, 4.3);
             stroke(p, c, outline, 1.6);
             p.save();
             // The clip is in glyph units and keeps the left half, x from 0 to 12, so only that
             // side of the star is filled inside the full outline. The save and restore around it
             // keep the clip from cutting off whatever is drawn next.
             p.setClipRect(QRectF(0, 0, 12, 24));
             fill(p, c, outline);
             p.restore();
         }},
        {"binoculars",
         [](QPainter& p, const QColor& c) {
             QPainterPath lenses;
             lenses.addEllipse(QPointF(6.5, 15), 4, 4);
             lenses.addEllipse(QPointF(17.5, 15), 4, 4);
             stroke(p, c, lenses, 1.8);
             stroke(p, c, polyline({{3, 14}, {5, 6}, {9.5, 6}, {10, 12}, {14, 12}, {14.5, 6}, {19, 6}, {21, 14}}), 1.8);
         }},
        {"text.bubble",
         [](QPainter& p, const QColor& c) {
             QPainterPath bubble = roundRect({3, 4, 18, 13}, 3.5);
             // The tail starts and ends on the bubble's bottom edge, y = 4 + 13 = 17. It is a
             // separate subpath, so that edge still shows across the tail's mouth.
             bubble.moveTo(7, 17);
             bubble.lineTo(6, 21);
             bubble.lineTo(11, 17);
             stroke(p, c, bubble, 1.8);
             stroke(p, c, polyline({{7, 9}, {17, 9}}), 1.8);
             stroke(p, c, polyline({{7, 12.5}, {13, 12.5}}), 1.8);
         }},
        {"note.text",
         [](QPainter& p, const QColor& c) {
             stroke(p, c, roundRect({4, 3, 16, 18}, 3), 1.8);
             stroke(p, c, polyline({{8, 9}, {16, 9}}), 1.8);
             stroke(p, c, polyline({{8, 12.5}, {16, 12.5}}), 1.8);
             stroke(p, c, polyline({{8, 16}, {13, 16}}), 1.8);
         }},
        {"character.textbox",
         [](QPainter& p, const QColor& c) {
             stroke(p, c, roundRect({3, 3.5, 18, 17}, 3.5), 1.8);
             QPainterPath a = polyline({{8, 16}, {12, 7}, {16, 16}});
             // The crossbar's ends follow from the legs: at y = 12.8 the left leg is at about x =
             // 9.4, so a bar from 9.6 to 14.4 meets both strokes. Move them together.
             a.moveTo(9.6, 12.8);
             a.lineTo(14.4, 12.8);
             stroke(p, c, a, 1.8);
         }},
        {"megaphone",
         [](QPainter& p, const QColor& c) {
             QPainterPath horn = polyline({{4, 10}, {14, 5}, {14, 19}, {4, 14}});
             horn.closeSubpath();
             stroke(p, c, horn, 1.8);
             // The grip's two ends lie just inside the horn's sloping lower edge, so its strokes
             // join the outline without a gap.
             stroke(p, c, polyline({{6, 14.8}, {7.5, 20}, {10, 20}, {9.2, 16.3}}), 1.6);
             stroke(p, c, polyline({{17.5, 9.5}, {20, 8}}), 1.6);
             stroke(p, c, polyline({{17.5, 14.5}, {20, 16}}), 1.6);
             stroke(p, c, polyline({{18, 12}, {21, 12}}), 1.6);
         }},
        {"photo.on.rectangle",
         [](QPainter& p, const QColor& c) {
             stroke(p, c, roundRect({6.5, 3.5, 15, 12}, 2.5), 1.6);
             stroke(p, c, roundRect({2.5, 8.5, 15, 12}, 2.5), 1.6);
             stroke(p, c, polyline({{4.5, 18}, {8.5, 14}, {11, 16.5}, {13, 14.5}, {16, 18}}), 1.5);
         }},
        {"rectangle.stack",
         [](QPainter& p, const QColor& c) {
             stroke(p, c, roundRect({3, 9, 18, 11.5}, 2.5), 1.8);
             stroke(p, c, polyline({{5, 6}, {19, 6}}), 1.8);
             stroke(p, c, polyline({{7.5, 3}, {16.5, 3}}), 1.8);
         }},
        {"flask",
         [](QPainter& p, const QColor& c) {
             // The body is left open at the neck; the separate rim stroke at y = 3 closes it and
             // sticks out 1.5 on both sides.
             QPainterPath body = polyline({{9, 3}, {9, 9.5}, {3.8, 19}, {4.6, 20.8}, {19.4, 20.8}, {20.2, 19}, {15, 9.5}, {15, 3}});
             stroke(p, c, body, 1.8);
             stroke(p, c, polyline({{7.5, 3}, {16.5, 3}}), 1.8);
             stroke(p, c, polyline({{6.5, 15}, {17.5, 15}}), 1.5);
         }},
        {"snowflake",
         [](QPainter& p, const QColor& c) {
             // Three crossing strokes with a small fork at each end.
             for (int i = 0; i < 6; ++i) {
                 double a = i * M_PI / 3, ca = std::cos(a), sa = std::sin(a);
                 QPointF tip(12 + 9 * ca, 12 + 9 * sa), fork(12 + 6 * ca, 12 + 6 * sa);
                 stroke(p, c, polyline({{12, 12}, tip}), 1.8);
                 // `side` is at right angles to the arm. For i = 0 the tip is (21, 12), the fork
                 // (18, 12) and side (0, 2.5), so the branches end at (20, 14.5) and (20, 9.5),
                 // leaning outwards.
                 QPointF side(-sa * 2.5, ca * 2.5);
                 stroke(p, c, polyline({fork + side + QPointF(ca, sa) * 2, fork, fork - side + QPointF(ca, sa) * 2}), 1.5);
             }
         }},
        {"link",
         [](QPainter& p, const QColor& c) {
             // Two chain links across the diagonal.
             p.save();
             // With the origin at the centre and the axes turned, both links can be written as
             // level rectangles. They span -10 to 1 and -1 to 10, so they overlap by 2 units, and
             // a radius of half their height makes the ends round.
             p.translate(12, 12);
             p.rotate(-45);
             stroke(p, c, roundRect({-10, -3.5, 11, 7}, 3.5), 2);
             stroke(p, c, roundRect({-1, -3.5, 11, 7}, 3.5), 2);
             p.restore();
         }},
        {"wifi.exclamationmark",
         [](QPainter& p, const QColor& c) {
             QPainterPath arcs;
             // Qt counts arc angles counterclockwise from three o'clock, so 45 plus 90 is the top
             // quarter. Both rects are centred on (10, 14), which keeps the arcs concentric.
             // arcMoveTo starts each arc afresh; arcTo alone would draw a line to it from the
             // previous point.
             arcs.arcMoveTo(QRectF(1, 5, 18, 18), 45);
             arcs.arcTo(QRectF(1, 5, 18, 18), 45, 90);
             arcs.arcMoveTo(QRectF(5, 9, 10, 10), 45);
             arcs.arcTo(QRectF(5, 9, 10, 10), 45, 90);
             stroke(p, c, arcs, 2);
             QPainterPath dot;
             dot.addEllipse(QPointF(10, 17.5), 1.6, 1.6);
             dot.addEllipse(QPointF(20, 19.5), 1.3, 1.3);
             fill(p, c, dot);
             stroke(p, c, polyline({{20, 5}, {20, 15}}), 2.2);
         }},
        {"eye", eye},
        {"questionmark.folder",
         [](QPainter& p, const QColor& c) {
             stroke(p, c, polyline({{3, 19}, {3, 5}, {9, 5}, {11, 7.5}, {21, 7.5}, {21, 19}, {3, 19}}), 1.6);
             QPainterPath mark;
             mark.moveTo(10, 11.5);
             mark.cubicTo(10, 9.5, 14, 9.5, 14, 11.5);
             mark.cubicTo(14, 13, 12, 13, 12, 14.5);
             stroke(p, c, mark, 1.5);
             QPainterPath dot;
             dot.addEllipse(QPointF(12, 16.8), 0.9, 0.9);
             fill(p, c, dot);
         }},
        {"cylinder.split.1x2",
         [](QPainter& p, const QColor& c) {
             QPainterPath body;
             body.addEllipse(QRectF(5, 3, 14, 5));
             body.moveTo(5, 5.5);
             body.lineTo(5, 18.5);
             // Starting at 180 degrees and sweeping 180 goes from the left edge through the bottom
             // to the right, which is the front half of the rim. The arc's ends are at the rect's
             // middle, y = 18.5, where the left side stops and the right side begins.
             body.arcTo(QRectF(5, 16, 14, 5), 180, 180);
             body.lineTo(19, 5.5);
             body.moveTo(5, 12);
             body.arcTo(QRectF(5, 9.5, 14, 5), 180, 180);
             stroke(p, c, body, 1.6);
         }},
        {"eye.slash",
         [](QPainter& p, const QColor& c) {
             eye(p, c);
             stroke(p, c, polyline({{4, 4}, {20, 20}}), 2);
         }},
    };
    return table;
}

}  // namespace

// Asks the same table that paintSymbol draws from, so false means that name would get the rounded
// square.
bool hasSymbol(std::string_view name) { return glyphs().count(name) > 0; }

void paintSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color) {
    double side = std::min(rect.width(), rect.height());
    // An empty rect draws nothing; leaving before save keeps the painter's state stack balanced
    // and avoids a scale of zero.
    if (side <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the square in the rect before scaling. A 40 by 20 rect at the origin has side 20, so
    // the glyph starts at (10, 0) and each unit is 20 / 24, about 0.83.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    auto glyph = glyphs().find(name);
    if (glyph != glyphs().end()) glyph->second(painter, color);
    else stroke(painter, color, roundRect({4, 4, 16, 16}, 4), 1.8);
    // Glyphs change the pen, brush, transform and modes freely, because this undoes all of it for
    // the caller.
    painter.restore();
}

SymbolView::SymbolView(std::string name, double size, QColor Theme::*role, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size), role_(role) {
    // Mouse events pass to the widget underneath, so an icon placed on a clickable parent doesn't
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

SymbolView::SymbolView(std::string name, double size, QColor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size), color_(std::move(color)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void SymbolView::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    update();
}

// Takes precedence over a colour set earlier. With a null role, color() goes back to color_.
void SymbolView::setRole(QColor Theme::*role) {
    role_ = role;
    update();
}

void SymbolView::setColor(const QColor& color) {
    // The role has to be cleared, since color() prefers it and would ignore the new colour.
    role_ = nullptr;
    color_ = color;
    update();
}

// The role points to a member of Theme, not to a stored colour, so the value is read from the
// widget's current theme on every call and nothing has to be refreshed when the theme changes.
QColor SymbolView::color() const { return role_ ? Theme::of(this).*role_ : color_; }

QSize SymbolView::sizeHint() const {
    // Rounded up to whole pixels: a size of 12.5 gives a 13 by 13 widget, and the glyph then fills
    // those 13.
    int side = int(std::ceil(size_));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSymbol(painter, rect(), name_, color());
}
