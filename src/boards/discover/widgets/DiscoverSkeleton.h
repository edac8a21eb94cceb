#pragma once
// Grey bars in the shape of table lines while the first reply is on its
// way; they pulse slowly unless motion is reduced or a snapshot is drawn.

#include <QWidget>

class QVariantAnimation;

class DiscoverSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit DiscoverSkeleton(int rows, QWidget* parent = nullptr);
    // The width of line i's phrase bar.
    static double phraseWidth(int line);
    double opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    int rows_;
    double opacity_ = 1;
    QVariantAnimation* pulse_ = nullptr;
};
