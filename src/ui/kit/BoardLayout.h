#pragma once
// Layouts that follow the measured board width: the three width classes,
// equal-column tile grids, stacks that turn from rows into columns, rows of
// chips that show as many as fit, and the scroll container that stands still
// in snapshots.

#include <functional>
#include <vector>

#include <QBoxLayout>
#include <QLayout>
#include <QWidget>

#include "ui/kit/UiContext.h"

enum class WidthClass { wide, medium, compact };

// wide from 1100, medium from 800, else (and for NaN) compact.
WidthClass widthClass(double boardWidth);

namespace TileGrid {
// Columns for n children at width w.
int columns(int n, double width, double minWidth, double spacing);
// The fewest columns that lay n tiles out in as many rows as `columns` do,
// so the last row is not left with one tile under a full one.
int balanced(int n, int columns);
// Column width for that many columns.
double columnWidth(int columns, double width, double spacing);
// n × minWidth + (n − 1) × spacing, never negative.
double idealWidth(int n, double minWidth, double spacing);
}  // namespace TileGrid

// Equal columns of at least `minWidth`; each row as high as its tallest tile.
// In row mode every tile sits in one row (the wide form of a tile row).
class TileGridLayout : public QLayout {
public:
    TileGridLayout(double minWidth, double spacing, QWidget* parent = nullptr);
    ~TileGridLayout() override;

    void setSingleRow(bool singleRow);
    bool singleRow() const { return singleRow_; }
    // Rows of even length rather than full rows and a short last one.
    void setBalanced(bool balanced);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int columnsFor(double width) const;
    std::vector<double> rowHeights(double width) const;

    std::vector<QLayoutItem*> items_;
    double minWidth_;
    double spacing_;
    bool singleRow_ = false;
    bool balanced_ = false;
};

// A stack of children that lies vertically when stacked and horizontally
// otherwise; switching keeps the children.
class AdaptiveStack : public QWidget {
public:
    AdaptiveStack(bool stacked, double spacing, QWidget* parent = nullptr);
    void setStacked(bool stacked);
    bool stacked() const { return stacked_; }
    void addWidget(QWidget* child);
    QBoxLayout* boxLayout() const { return layout_; }

private:
    QBoxLayout* layout_;
    bool stacked_;
};

// Tiles in one row on a wide board, in a grid otherwise.
class TileRow : public QWidget {
public:
    TileRow(WidthClass wc, double minWidth, double spacing, QWidget* parent = nullptr);
    void setWidthClass(WidthClass wc);
    void addTile(QWidget* tile);
    TileGridLayout* gridLayout() const { return layout_; }

private:
    TileGridLayout* layout_;
};

// Shows the largest prefix of its cells that fits, then a "+N" chip.
class FitRow : public QWidget {
public:
    FitRow(std::vector<QWidget*> cells, int cap, double spacing, QWidget* parent = nullptr);

    // The counts tried, largest first.
    static std::vector<int> candidates(int items, int cap);
    static QString chipText(int hidden) { return "+" + QString::number(hidden); }

    int shownCount() const { return shown_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    double rowWidth(int count) const;
    double chipWidth(int hidden) const;
    void arrange();

    std::vector<QWidget*> cells_;
    int cap_;
    double spacing_;
    int shown_ = 0;
    QRectF chip_;
};

// A vertical scroll area; in a snapshot, the content laid out from the top
// and cut at the bottom edge, with no scroll bar.
QWidget* makeScroller(QWidget* content, const UiContext& context, QWidget* parent = nullptr);
// The content in a scroller when `on`, else the bare content.
QWidget* makeBoardScroll(bool on, QWidget* content, const UiContext& context, QWidget* parent = nullptr);

// Takes a board's content out of its parent's layout at once and leaves its
// deletion to the event loop, so a click may rebuild the board from inside
// one of the content's own event handlers.
void retireContent(QWidget* content);
