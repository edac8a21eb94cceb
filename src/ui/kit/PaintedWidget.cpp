/*
 * Hands the whole drawing of a widget to a stored function, called on each paint with the widget's
 * rectangle and its current theme. The ways to build one differ mainly in sizing: fixed, a tile
 * with a height floor and flexible width, or a backdrop.
 */
#include "ui/kit/PaintedWidget.h"

#include <cmath>
#include <utility>

#include <QPainter>
#include <QPainterPath>

PaintedWidget::PaintedWidget(Paint paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {}

PaintedWidget::PaintedWidget(QSize size, Paint paint, QWidget* parent) : PaintedWidget(std::move(paint), parent) {
    hint_ = minimum_ = size;
    setFixedSize(size);
}

PaintedWidget* PaintedWidget::tile(double height, double width, Paint paint, const QString& help, QWidget* parent) {
    auto* view = new PaintedWidget(std::move(paint), parent);
    const int tall = int(std::ceil(height));
    view->hint_ = QSize(int(std::ceil(width)), tall);
    // A minimum width of 0 lets a tight row squeeze the tile below its hint.
    view->minimum_ = QSize(0, tall);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    view->setMinimumHeight(tall);
    if (!help.isEmpty()) view->setToolTip(help.toHtmlEscaped());
    return view;
}

// Both hints stay invalid here, so the size functions fall back to QWidget's, which ask the
// layout.
PaintedWidget* PaintedWidget::backdrop(Paint paint, QWidget* parent) { return new PaintedWidget(std::move(paint), parent); }

void paintRoundedFill(QPainter& painter, const QRectF& rect, double radius, const QColor& fill) {
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, fill);
}

void PaintedWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_(painter, QRectF(rect()), Theme::of(this));
}
