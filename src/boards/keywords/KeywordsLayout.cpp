/*
 * Pure functions turn a board width into margins and column widths by fixed thresholds; the
 * table's width builds on the main column's.
 */
#include "boards/keywords/KeywordsLayout.h"

#include <algorithm>

namespace KeywordsLayout {

double margin(double boardWidth) { return boardWidth >= 800 ? 22 : 16; }

bool openByDefault(double boardWidth) { return boardWidth >= 1300; }

bool docks(double boardWidth) { return boardWidth >= 1000; }

double mainWidth(double boardWidth, bool open) {
    if (open && docks(boardWidth)) return std::max(0.0, boardWidth - kPanel - kDivider);
    return boardWidth;
}

double floatingWidth(double boardWidth) { return std::max(0.0, std::min(kPanel, boardWidth - 48)); }

// With the inspector open, 1000 gives 1000 - 321 - 44 = 635, while 999 floats and gives 955.
double tableWidth(double boardWidth, bool open) {
    return mainWidth(boardWidth, open) - 2 * margin(boardWidth);
}

}  // namespace KeywordsLayout
