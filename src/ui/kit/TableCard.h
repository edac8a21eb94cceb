#pragma once
// The rounded card behind a board's table: the window's ground, as every
// board's table has it, and over the rim the corners outside the rounded shape
// and the 0.5-point edge, which turns into the focus ring while a table inside
// is focused from the keyboard.

#include <QWidget>

class TableCard : public QWidget {
public:
    // How what the card holds meets its edge. Flush: out to the sides and the
    // bottom, the edge drawn over its rim and corners. Clear: inside the rim
    // and above the bottom corners, below a header across the top, for a
    // table whose rows scroll by copying, which Qt does only while nothing
    // is drawn over them.
    enum class Fit { flush, clear };
    explicit TableCard(QWidget* parent, Fit fit = Fit::flush);
    // As tall as `height` of content when there is room, never taller; 0 leaves the size to the layout.
    void setNaturalHeight(int height);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int natural_ = 0;
};
