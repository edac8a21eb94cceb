/*
 * Paints the dot strip, the area line and an app's icon through free functions, and wraps the
 * first two in widgets that keep their data and hand it over in paintEvent. The strip's painting
 * and its tooltip hit test both take the dot positions from DotStrip::centres, so what the pointer
 * finds matches what was drawn as long as both pass the same width. Values are mapped to positions
 * by RatingsRules. The paint functions restore the painter they change, so a caller's pen, brush,
 * clip and origin survive the call.
 */
#include "boards/ratings/widgets/RatingsCharts.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "base/Text.h"
#include "boards/ratings/RatingsRules.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/ShortName.h"

// The scale runs between insets of 6 at each end, which leaves room for a dot's radius at lo and
// hi: a strip 200 wide has 188 for its values. The fixed y of 9 is the middle of the track,
// painted from 8 to 10.
std::vector<QPointF> DotStrip::centres(double width) const {
    const double inner = width - 2 * kInset;
    std::vector<QPointF> out;
    for (const Dot& dot : dots) out.emplace_back(kInset + RatingsRules::dotX(dot.value, lo, hi, inner), 9);
    return out;
}

void paintDotStrip(QPainter& painter, const QRectF& rect, const DotStrip& strip, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    const double inner = rect.width() - 2 * DotStrip::kInset;
    QColor line = theme.secondary;
    line.setAlphaF(line.alphaF() * 0.2);
    painter.fillRect(QRectF(DotStrip::kInset, 8, inner, 2), line);
    const auto centres = strip.centres(rect.width());
    // Rivals first, so our larger dot lies above them wherever they meet.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < strip.dots.size(); ++i) {
            if (strip.dots[i].ours != (pass == 1)) continue;
            const QPointF c = centres[i];
            if (strip.dots[i].ours) {
                // The 2-wide outline is centred on the radius of 7, so the background colour
                // covers the ring from 6 to 8 and parts our dot from a rival it overlaps.
                painter.setPen(QPen(theme.windowBackground, 2));
                painter.setBrush(theme.accent);
                painter.drawEllipse(c, 7, 7);
            } else {
                QColor fill = theme.secondary;
                fill.setAlphaF(fill.alphaF() * 0.5);
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawEllipse(c, 4.5, 4.5);
            }
        }
    painter.setFont(Theme::asMicro());
    painter.setPen(theme.secondary);
    const QFontMetricsF metrics(Theme::asMicro());
    for (const DotStrip::Tick& tick : strip.ticks) {
        const double x = DotStrip::kInset + RatingsRules::dotX(tick.value, strip.lo, strip.hi, inner);
        // One extra pixel of width keeps rounding from cutting into the label, which is centred on
        // its tick.
        const double w = metrics.horizontalAdvance(tick.label) + 1;
        painter.drawText(QRectF(x - w / 2, 22 - metrics.height() / 2, w, metrics.height()), Qt::AlignCenter, tick.label);
    }
    painter.restore();
}

void paintAreaLine(QPainter& painter, const QRectF& rect, const std::vector<std::int64_t>& points, const QColor& color) {
    // The points are relative to the rectangle's size, hence the translate below. With no points
    // nothing is drawn, and front() and back() are never called on an empty list.
    const auto at = RatingsRules::areaPoints(points, rect.size());
    if (at.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    QPainterPath line(at.front());
    for (std::size_t i = 1; i < at.size(); ++i) line.lineTo(at[i]);
    // The area is a copy, closed along the bottom edge; the open line is kept apart so that the
    // stroke does not run down the sides and along the base.
    QPainterPath area = line;
    area.lineTo(at.back().x(), rect.height());
    area.lineTo(at.front().x(), rect.height());
    area.closeSubpath();
    QColor fill = color;
    fill.setAlphaF(0.12);
    painter.fillPath(area, fill);
    QPen pen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.strokePath(line, pen);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(at.back(), 4, 4);
    painter.restore();
}

QString RivalIcon::letter() const {
    // The first character as the reader sees it: an emoji or an accented
    // letter is more than one code unit.
    return QString::fromStdString(Text::prefixGraphemes(shortName(name), 1)).toUpper();
}

void paintRivalIcon(QPainter& painter, const QRectF& square, const RivalIcon& icon, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double radius = 0.225 * square.width();
    QPainterPath shape;
    shape.addRoundedRect(square, radius, radius);
    // An image at hand wins even for our own app; the drawn app icon comes next and the letter
    // tile last.
    if (icon.image) {
        painter.setClipPath(shape);
        painter.drawImage(square, *icon.image);
    } else if (icon.ours) {
        paintAppIcon(painter, square, appIconFace(icon.id), theme);
    } else {
        painter.fillPath(shape, theme.card);
        QFont font = Theme::font(0.5 * square.width(), QFont::Bold);
        painter.setFont(font);
        painter.setPen(theme.secondary);
        painter.drawText(square, Qt::AlignCenter, icon.letter());
        painter.setPen(QPen(theme.cardStroke, 0.5));
        painter.setBrush(Qt::NoBrush);
        // The inset of 0.25 is half the pen's width, so the border stays wholly inside the square.
        painter.drawRoundedRect(square.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    }
    painter.restore();
}

DotStripView::DotStripView(DotStrip strip, QWidget* parent) : QWidget(parent), strip_(std::move(strip)) {
    setFixedHeight(int(DotStrip::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DotStripView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintDotStrip(painter, rect(), strip_, Theme::of(this));
}

bool DotStripView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const auto centres = strip_.centres(width());
    // The topmost dot under the pointer: ours, else the last drawn.
    QString text;
    bool oursHit = false;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double r = strip_.dots[i].ours ? 7 : 4.5;
        // A dot can be hit one pixel beyond its painted radius of 7 or 4.5, measured from its
        // centre.
        if (QLineF(centres[i], help->pos()).length() > r + 1) continue;
        // Once our dot is hit, later rivals cannot replace it, but among rivals the later one
        // does. If the pointer meets a rival, ours and another rival in that order, our label is
        // shown.
        if (oursHit && !strip_.dots[i].ours) continue;
        text = strip_.dots[i].label;
        oursHit = strip_.dots[i].ours;
    }
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text.toHtmlEscaped(), this);
    return true;
}

AreaLineView::AreaLineView(std::vector<std::int64_t> points, QColor color, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), color_(std::move(color)) {
    // Reads the member because the parameter has already been moved from. The help is set once,
    // here, and the points have no setter that would outdate it.
    setToolTip(RatingsRules::areaHelp(points_));
    setMinimumWidth(40);
    setMaximumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void AreaLineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintAreaLine(painter, rect(), points_, color_);
}
