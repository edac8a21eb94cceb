#pragma once
// The rounded card behind a board's table: the window's ground, as every
// board's table has it, and over the lines the corners outside the rounded
// shape and the 0.5-point edge.

#include <QWidget>

class TableCard : public QWidget {
public:
    explicit TableCard(QWidget* parent);
    // As tall as `height` when there is room, never taller; 0 leaves the size to the layout.
    void setNaturalHeight(int height);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int natural_ = 0;
};
