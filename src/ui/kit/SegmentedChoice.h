#pragma once
// The kit's segmented picker: a few short choices side by side on a faint
// rounded track, the chosen one raised on a card. A click or the arrow keys
// choose; `chosen` reports a choice the user made.

#include <QStringList>
#include <QWidget>

class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    SegmentedChoice(QStringList labels, QWidget* parent = nullptr);

    const QStringList& labels() const { return labels_; }
    int current() const { return current_; }
    // Shows `index` as chosen without reporting it.
    void setCurrent(int index);
    // The rectangle of segment `index`, for drawing and hit tests.
    QRectF segment(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);
    QStringList labels_;
    int current_ = 0;
};
