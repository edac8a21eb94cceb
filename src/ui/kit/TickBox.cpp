/*
 * Draws a check box and its label by hand while QCheckBox keeps the state and the keyboard. box()
 * is the shared measure: the painting places the square, the ring and the label from it, and
 * sizeHint() reserves the same room. paintTickBox() stands apart from the widget, so the bare box
 * can be drawn by any painter.
 */
#include "ui/kit/TickBox.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/ActionButton.h"

void paintTickBox(QPainter& painter, const QRectF& rect, bool on, bool enabled, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // This replaces the painter's opacity instead of multiplying it; the restore at the end brings
    // the caller's value back.
    painter.setOpacity(enabled ? 1 : 0.45);
    QPainterPath box;
    box.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (on) {
        // Ticked but fixed reads as done, in grey rather than the accent of a choice.
        painter.fillPath(box, enabled ? theme.accent : theme.secondary);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The offsets are fixed and don't scale, fitted to a side of 14: at the origin the tick
        // runs (3.5, 7), (6, 10.5), (11, 3.5).
        painter.drawPolyline(QPolygonF{QPointF(rect.left() + 3.5, rect.center().y()),
                                       QPointF(rect.left() + 6, rect.bottom() - 3.5),
                                       QPointF(rect.right() - 3, rect.top() + 3.5)});
    } else {
        painter.fillPath(box, theme.windowBackground);
        painter.setPen(QPen(theme.secondary, 0.8));
        painter.drawPath(box);
    }
    painter.restore();
}

TickBox::TickBox(const QString& label, QWidget* parent) : QCheckBox(label, parent) {
    setFont(Theme::asBody());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TickBox::setLabelHidden(bool hidden) {
    labelHidden_ = hidden;
    if (hidden) setAccessibleName(text());
    // Hiding the label changes the size hint, so the layout has to be told as well as the
    // painting.
    updateGeometry();
    update();
}

QRectF TickBox::box() const {
    // The 2 on the left leaves room for the focus ring, which is drawn 2 outside the square.
    return QRectF(2, (height() - kBox) / 2.0, kBox, kBox);
}

QSize TickBox::sizeHint() const {
    const int side = static_cast<int>(kBox) + 4;
    if (labelHidden_ || text().isEmpty()) return QSize(side, side);
    QFontMetricsF metrics(font());
    // The side is 18, so a label 50.3 wide asks for 18 + 4 + 51 = 73. Its text starts at 22, which
    // is the box's right edge at 16 plus the 6 used in paintEvent; change these together or the
    // label gets elided at its own hint.
    return QSize(side + 4 + static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
                 std::max(side, static_cast<int>(std::ceil(metrics.height()))));
}

// The whole widget takes the click, since the style's own hit areas needn't match this hand-drawn
// layout.
bool TickBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TickBox::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = box();
    paintTickBox(painter, square, isChecked(), isEnabled(), theme);
    if (showsFocusRing(this)) paintFocusRing(painter, square.adjusted(-2, -2, 2, 2), 4, theme);
    if (labelHidden_ || text().isEmpty()) return;
    painter.setFont(font());
    painter.setPen(isEnabled() ? theme.primary : faded(theme.primary, 0.45));
    QRectF label = QRectF(rect()).adjusted(square.right() + 6, 0, 0, 0);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, label.width()));
}
