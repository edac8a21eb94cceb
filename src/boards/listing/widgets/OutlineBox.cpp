/*
 * Paints a faint rounded outline beneath its children and, while a header is set and visible, a
 * tinted band from the top edge to the header's bottom.
 */
#include "boards/listing/widgets/OutlineBox.h"

#include <QPainter>
#include <QPainterPath>

#include "boards/listing/widgets/ListingPieces.h"

OutlineBox::OutlineBox(QWidget* parent) : QWidget(parent) {}

void OutlineBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    // Half a pixel in, the 1-wide pen fills whole pixels.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    if (header_ && header_->isVisible()) {
        painter.save();
        painter.setClipPath(shape);
        // bottom() is top + height - 1: a header at y 1 and 30 high gives 30, so the band ends at
        // 31.
        painter.fillRect(QRectF(0, 0, width(), header_->geometry().bottom() + 1), faded(theme.secondary, 0.07));
        painter.restore();
    }
    painter.setPen(QPen(faded(theme.secondary, 0.2), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}
