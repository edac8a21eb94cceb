/*
 * Paints the small board pieces with free functions and wraps each function in a thin widget. A
 * view keeps its own copy of what to draw, derives its size hint from that copy, and hands it to
 * the paint function in paintEvent together with the theme looked up at that moment, so no theme
 * is stored. The paint functions save and restore the painter, which lets a caller draw several
 * pieces with one painter.
 */
#include "ui/kit/BoardPieces.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyle>

namespace {

// The radius is half the shorter side, so a rect 4 wide and 6 high still gets round ends of radius
// 2. Pen and brush stay changed, so a caller drawing text afterwards must set its pen.
void drawCapsule(QPainter& painter, const QRectF& rect, const QColor& fill) {
    double r = std::min(rect.height(), rect.width()) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, r, r);
}

// A circle arc from the top, clockwise, over `fraction` of the turn.
void drawArc(QPainter& painter, const QRectF& circle, double fraction) {
    if (fraction <= 0) return;
    if (fraction >= 1) {
        painter.drawEllipse(circle);
        return;
    }
    // Qt counts in sixteenths of a degree, counter-clockwise from three o'clock. So 90 * 16 is the
    // top and a negative span runs clockwise: 0.25 gives -1440.
    painter.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
}

}  // namespace

namespace Tone {

ToneColors of(std::optional<double> roas, const Theme& theme) {
    if (!roas) return {faded(theme.secondary, 0.12), theme.secondary, faded(theme.secondary, 0.35)};
    double r = *roas;
    // Both bounds are inclusive and test the unrounded value: 0.996 takes the warn tone although a
    // chip prints it as ×1.00.
    if (r >= 1) return {theme.tint(theme.good), theme.goodText, theme.good};
    if (r >= 0.7) return {theme.tint(theme.warn), theme.warnText, theme.warn};
    return {theme.tint(theme.bad), theme.badText, theme.bad};  // NaN lands here too
}

}  // namespace Tone

QString RoasChip::text() const {
    if (!r) return QStringLiteral("–");
    return (floor ? QStringLiteral("≥×") : QStringLiteral("×")) + QString::asprintf("%.2f", *r);
}

QFont RoasChip::font() const { return big ? Theme::font(22, QFont::Bold) : Theme::font(11, QFont::DemiBold); }

// Measures the same text() and font() that paintRoasChip draws with, so a change to either keeps
// the room and the drawing in step.
QSizeF RoasChip::size() const {
    QFontMetricsF metrics(font());
    double padX = big ? 12 : 7, padY = big ? 2 : 1;
    return {metrics.horizontalAdvance(text()) + 2 * padX, metrics.height() + 2 * padY};
}

void paintRoasChip(QPainter& painter, const QRectF& rect, const RoasChip& chip, const Theme& theme) {
    // A floor value is a lower bound, so it gets the neutral tone of a missing value, however high
    // or low its number is.
    ToneColors tone = Tone::of(chip.floor ? std::nullopt : chip.r, theme);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawCapsule(painter, rect, tone.fill);
    painter.setPen(tone.text);
    painter.setFont(chip.font());
    painter.drawText(rect, Qt::AlignCenter, chip.text());
    painter.restore();
}

void paintBar(QPainter& painter, const QRectF& rect, const Bar& bar, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawCapsule(painter, rect, faded(theme.secondary, 0.12));
    double fraction = std::clamp(bar.fraction, 0.0, 1.0);
    // The clamped fraction keeps the fill inside the track. At 3 percent of a 100 by 6 bar the
    // fill is 3 wide with radius 1.5.
    if (fraction > 0) drawCapsule(painter, QRectF(rect.left(), rect.top(), rect.width() * fraction, rect.height()), bar.color);
    painter.restore();
}

// Half of the 6-wide stroke falls outside `square`, so callers inset it by 3 first, as RingView
// does. The fraction needs no upper clamp: drawArc closes the circle from 1 on.
void paintRing(QPainter& painter, const QRectF& square, double fraction, const QColor& color, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Strokes are centred on the inscribed circle's outline.
    QRectF circle = square;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(faded(theme.secondary, 0.2), 6, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    painter.setPen(QPen(color, 6, Qt::SolidLine, Qt::RoundCap));
    drawArc(painter, circle, fraction);
    painter.restore();
}

QString MiniRing::accessibleText() const {
    return QString::number(static_cast<long long>(std::round(fraction * 100))) + " percent in the top 10";
}

void paintMiniRing(QPainter& painter, const QRectF& square, const MiniRing& ring, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the 2.5 line width, so the stroke stays inside: a square of 16 leaves a circle of
    // diameter 13.5.
    QRectF circle = square.adjusted(1.25, 1.25, -1.25, -1.25);
    painter.setBrush(Qt::NoBrush);
    QColor track = ring.on ? QColor(255, 255, 255, 89) : faded(theme.secondary, 0.2);
    painter.setPen(QPen(track, 2.5, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    painter.setPen(QPen(ring.on ? QColor(Qt::white) : theme.accent, 2.5, Qt::SolidLine, Qt::RoundCap));
    drawArc(painter, circle, std::clamp(ring.fraction, 0.0, 1.0));
    painter.restore();
}

RoasChipView::RoasChipView(RoasChip chip, QWidget* parent) : QWidget(parent), chip_(chip) {
    setAccessibleName(chip_.text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// toSize rounds to the nearest integer, which could clip the text, so a pixel is added: a width of
// 40.4 becomes 41.
QSize RoasChipView::sizeHint() const { return chip_.size().toSize() + QSize(1, 0); }

void RoasChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRoasChip(painter, rect(), chip_, Theme::of(this));
}

BarView::BarView(Bar bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BarView::sizeHint() const { return QSizeF(bar_.width, bar_.height).toSize(); }

void BarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Uses the bar's own size rather than the widget's, so a layout that gives more room does not
    // stretch it.
    paintBar(painter, QRectF(0, 0, bar_.width, bar_.height), bar_, Theme::of(this));
}

RingView::RingView(double fraction, QColor color, double size, QWidget* label, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(color), size_(size), label_(label) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The ring becomes the label's parent and so deletes it. A null label is allowed.
    if (label_) label_->setParent(this);
}

QSize RingView::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void RingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRectF square(0, 0, size_, size_);
    square.moveCenter(QRectF(rect()).center());
    paintRing(painter, square.adjusted(3, 3, -3, -3), fraction_, color_, Theme::of(this));
}

void RingView::resizeEvent(QResizeEvent*) {
    if (!label_) return;
    // The label is in no layout, so it is centred by hand on a resize, capped at the ring widget's
    // size.
    QSize hint = label_->sizeHint().boundedTo(size());
    label_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, hint, rect()));
}

MiniRingView::MiniRingView(MiniRing ring, QWidget* parent) : QWidget(parent), ring_(ring) {
    setAccessibleName(ring_.accessibleText());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MiniRingView::sizeHint() const { return {int(MiniRing::kSize), int(MiniRing::kSize)}; }

void MiniRingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMiniRing(painter, QRectF(0, 0, MiniRing::kSize, MiniRing::kSize), ring_, Theme::of(this));
}
