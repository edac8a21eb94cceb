#pragma once
// A small coloured state dot: an 8-point circle over a faint 14-point halo
// of the same colour. Purely decorative, so hidden from accessibility.

#include <QColor>
#include <QWidget>

class QPainter;

// Draws the dot centred in `rect`.
void paintStatusDot(QPainter& painter, const QRectF& rect, const QColor& color);

class StatusDot : public QWidget {
public:
    explicit StatusDot(QColor color, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};
