#pragma once
// A widget drawn by one function of its rectangle and the theme: the small
// drawn pieces of the boards (chips, dots, tiles' figures).

#include <functional>

#include <QWidget>

#include "ui/kit/Theme.h"

// A rounded rectangle filled with one colour, no border.
void paintRoundedFill(QPainter& painter, const QRectF& rect, double radius, const QColor& fill);

class PaintedWidget : public QWidget {
public:
    using Paint = std::function<void(QPainter&, const QRectF&, const Theme&)>;

    // Fixed at `size`.
    PaintedWidget(QSize size, Paint paint, QWidget* parent = nullptr);
    // A tile of its own height that takes any width its row gives it, asking
    // for `width` when there is room; `help` is its tooltip (none when empty).
    static PaintedWidget* tile(double height, double width, Paint paint, const QString& help, QWidget* parent);
    // A backdrop for children: sized by its layout, drawn by `paint` beneath them.
    static PaintedWidget* backdrop(Paint paint, QWidget* parent);

    QSize sizeHint() const override { return hint_.isValid() ? hint_ : QWidget::sizeHint(); }
    QSize minimumSizeHint() const override { return minimum_.isValid() ? minimum_ : QWidget::minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaintedWidget(Paint paint, QWidget* parent);

    QSize hint_;
    QSize minimum_;
    Paint paint_;
};
