#pragma once
// The kit's thin progress bar: a capsule track in the theme's faint ink with
// the done part in the accent colour (or a colour the view gives). With an
// empty range (0, 0) it is busy: a short segment sweeps along the track, and
// stands still where the view does not animate. The platform style would draw
// a light track on dark windows, so the bar paints itself.

#include <optional>

#include <QColor>
#include <QProgressBar>

class ProgressLine : public QProgressBar {
public:
    explicit ProgressLine(QWidget* parent = nullptr);

    // The done part's colour; the accent when unset.
    void setFill(std::optional<QColor> fill);
    // Whether the busy segment is moving now.
    bool sweeping() const { return timer_ != 0; }

    // The busy sweep's step where the segment stands when it does not move: the middle.
    static constexpr int kStill = 20;

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool busy() const { return minimum() == 0 && maximum() == 0; }
    void sweep();

    std::optional<QColor> fill_;
    int timer_ = 0;
    int step_ = kStill;
};
