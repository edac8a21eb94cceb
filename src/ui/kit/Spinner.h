#pragma once
// The small indeterminate progress spinner: a three-quarter arc that turns
// once a second, standing still in snapshots and under reduced motion.

#include <QColor>
#include <QTimer>
#include <QWidget>

class QPainter;

// Draws the arc in `rect` turned by `turn` (0 to 1 of a full turn).
void paintSpinner(QPainter& painter, const QRectF& rect, double turn, const QColor& color);

class Spinner : public QWidget {
public:
    explicit Spinner(int size = 12, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }
    // Whether it turns now (shown, and the context lets it move).
    bool turning() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    double turn_ = 0;
    QTimer timer_;
};
