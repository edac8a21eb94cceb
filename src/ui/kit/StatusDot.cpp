/*
 * Paints a small disc over a wider, fainter one of the same colour, as a function for any painter
 * and as a fixed-size widget that repaints when its colour changes.
 */
#include "ui/kit/StatusDot.h"

#include <QPainter>

void paintStatusDot(QPainter& painter, const QRectF& rect, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPointF centre = rect.center();
    QColor halo = color;
    // Scales the colour's own alpha: at 0.5 the halo gets 0.11, so it stays fainter than the dot.
    halo.setAlphaF(color.alphaF() * 0.22);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 7, 7);
    painter.setBrush(color);
    painter.drawEllipse(centre, 4, 4);
    painter.restore();
}

StatusDot::StatusDot(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
    setFixedSize(14, 14);
    setAccessibleName({});
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusDot::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintStatusDot(painter, rect(), color_);
}
