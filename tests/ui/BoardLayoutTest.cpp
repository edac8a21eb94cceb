/*
 * Checks how a board divides its width: the width classes, the columns and rows of tiles, the row
 * that hides cells which do not fit, and the stack that turns. The static functions are tried with
 * plain numbers, and the layouts and widgets are then given sizes and their geometry or counts
 * read back. Plain widgets with a known size hint stand in for content, so the expected positions
 * can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QLabel>

#include "ui/KitTestApp.h"
#include "ui/kit/BoardLayout.h"

namespace {

TEST(BoardLayout, WidthClassBoundaries) {
    KitTestApp::ensure();
    struct Case {
        double width;
        WidthClass expected;
    };
    // A boundary belongs to the wider class: 1100 is wide, 800 is medium. NAN is not at least any
    // bound and ends in compact, as 0 does.
    const Case cases[] = {{1400, WidthClass::wide},   {1100, WidthClass::wide},     {1099.5, WidthClass::medium},
                          {800, WidthClass::medium},  {799.5, WidthClass::compact}, {0, WidthClass::compact},
                          {NAN, WidthClass::compact}, {INFINITY, WidthClass::wide}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(widthClass(c.width), c.expected);
    }
}

TEST(BoardLayout, TileGridColumns) {
    KitTestApp::ensure();
    struct Case {
        int n;
        double width;
        int expected;
    };
    // Columns of at least 200 with gaps of 12: 700 holds three (624) but not four (836), and 424
    // holds exactly two. There are never more columns than tiles, as with 2 tiles at 2000, and
    // never fewer than one. NAN sets no limit, so 4 tiles get 4 columns.
    const Case cases[] = {{5, 700, 3}, {5, 150, 1}, {2, 2000, 2}, {0, 700, 1}, {4, NAN, 4}, {1, INFINITY, 1}, {5, 424, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " at " + std::to_string(c.width));
        EXPECT_EQ(TileGrid::columns(c.n, c.width, 200, 12), c.expected);
    }
    // Balanced: as many rows, their lengths as even as they go.
    const Case even[] = {{4, 3, 2}, {5, 4, 3}, {6, 4, 3}, {4, 4, 4}, {7, 3, 3}, {3, 1, 1}, {0, 2, 2}};
    // Here width holds the number of columns available. Five tiles in 4 columns need two rows, and
    // 3 is the smallest count that still gives two, so the rows are 3 and 2 instead of 4 and 1.
    // With no tiles the count stays as given.
    for (const Case& c : even) {
        SCOPED_TRACE(std::to_string(c.n) + " tiles in " + std::to_string(int(c.width)) + " columns");
        EXPECT_EQ(TileGrid::balanced(c.n, int(c.width)), c.expected);
    }
    // Three columns have two gaps, so 24 comes off before dividing. The ideal width adds them
    // back, 3 × 200 + 24 = 624, and for no tiles it must be 0, not a gap less than nothing.
    EXPECT_DOUBLE_EQ(TileGrid::columnWidth(3, 700, 12), (700.0 - 24) / 3);
    EXPECT_DOUBLE_EQ(TileGrid::idealWidth(0, 200, 12), 0);
    EXPECT_DOUBLE_EQ(TileGrid::idealWidth(3, 200, 12), 624);
}

// A widget that is nothing but a size hint: 50 wide and as tall as the test asks.
class Tile : public QWidget {
public:
    Tile(int height, QWidget* parent) : QWidget(parent), height_(height) {}
    QSize sizeHint() const override { return {50, height_}; }

private:
    int height_;
};

TEST(BoardLayout, TileGridPlacesFiveTilesInThreeColumns) {
    KitTestApp::ensure();
    QWidget host;
    auto* grid = new TileGridLayout(200, 12, &host);
    std::vector<Tile*> tiles;
    for (int height : {40, 60, 50, 30, 45}) {
        tiles.push_back(new Tile(height, &host));
        grid->addWidget(tiles.back());
    }
    // Three columns give the rows 40, 60, 50 and 30, 45; each row is as tall as its tallest tile,
    // so the total is 117.
    EXPECT_EQ(grid->heightForWidth(700), 60 + 12 + 45);
    grid->setGeometry(QRect(0, 0, 700, 117));
    // About 225.33, so the expected rectangles are built in fractions and rounded once at the end.
    // Rounding the width first would put the third column at 474 instead of 475.
    double colW = (700.0 - 24) / 3;
    // Row 1: three tiles offered the row's height of 60; row 2: two tiles at y 72.
    EXPECT_EQ(tiles[0]->geometry(), QRectF(0, 0, colW, 60).toRect());
    EXPECT_EQ(tiles[2]->geometry(), QRectF(2 * (colW + 12), 0, colW, 60).toRect());
    EXPECT_EQ(tiles[3]->geometry(), QRectF(0, 72, colW, 45).toRect());
    EXPECT_EQ(tiles[4]->geometry(), QRectF(colW + 12, 72, colW, 45).toRect());

    grid->setGeometry(QRect(0, 0, 150, 400));  // narrower than the minimum: one column
    EXPECT_EQ(tiles[1]->geometry(), QRect(0, 40 + 12, 150, 60));
}

TEST(BoardLayout, EmptyTileGridAndWideTileRow) {
    KitTestApp::ensure();
    QWidget host;
    auto* grid = new TileGridLayout(200, 12, &host);
    EXPECT_EQ(grid->heightForWidth(500), 0);
    EXPECT_EQ(grid->sizeHint(), QSize(0, 0));

    TileRow row(WidthClass::wide, 200, 12);
    for (int i = 0; i < 5; ++i) row.addTile(new Tile(30, &row));
    EXPECT_EQ(row.gridLayout()->heightForWidth(700), 30);  // one row on a wide board
    // Now the minimum width of 200 counts: 700 takes three columns, so five tiles need two rows.
    row.setWidthClass(WidthClass::medium);
    EXPECT_EQ(row.gridLayout()->heightForWidth(700), 30 + 12 + 30);
}

TEST(BoardLayout, FitRowCandidatesAndChip) {
    KitTestApp::ensure();
    // The list starts at the smaller of the cell count and the limit and then falls in set steps,
    // so 30 is followed by 16 and not by 28.
    EXPECT_EQ(FitRow::candidates(20, 10), (std::vector<int>{10, 8, 6, 4, 2}));
    EXPECT_EQ(FitRow::candidates(3, 5), (std::vector<int>{3, 2}));
    EXPECT_EQ(FitRow::candidates(0, 5), (std::vector<int>{0}));
    EXPECT_EQ(FitRow::candidates(40, 30), (std::vector<int>{30, 16, 12, 8, 6, 4, 2}));

    KitTestApp::ensure();
    std::vector<QWidget*> cells;
    for (int i = 0; i < 20; ++i) cells.push_back(new Tile(10, nullptr));  // 50 wide each
    FitRow row(cells, 10, 4);
    row.show();  // a shown widget gets its resize events at once
    // All 20 cells would need 20 × 50 + 19 × 4 = 1076, so width is no obstacle here and the limit
    // of 10 decides.
    row.resize(2000, 20);
    EXPECT_EQ(row.shownCount(), 10);
    row.resize(300, 20);  // 4 cells (212) and the chip fit, 6 cells (320) do not
    EXPECT_EQ(row.shownCount(), 4);
    EXPECT_TRUE(cells[3]->isVisibleTo(&row));
    EXPECT_FALSE(cells[4]->isVisibleTo(&row));
    // The chip counts the hidden cells: 20 less the 4 shown.
    EXPECT_EQ(FitRow::chipText(16).toStdString(), "+16");
}

TEST(BoardLayout, AdaptiveStackKeepsItsChildrenWhenItTurns) {
    KitTestApp::ensure();
    AdaptiveStack stack(false, 10);
    auto* first = new QLabel("a", &stack);
    stack.addWidget(first);
    stack.addWidget(new QLabel("b", &stack));
    EXPECT_EQ(stack.boxLayout()->direction(), QBoxLayout::LeftToRight);
    stack.setStacked(true);
    EXPECT_EQ(stack.boxLayout()->direction(), QBoxLayout::TopToBottom);
    // Compared by pointer: the same label must still come first, not a new one with the same text.
    EXPECT_EQ(stack.boxLayout()->itemAt(0)->widget(), first);
}

}  // namespace
