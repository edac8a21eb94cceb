/*
 * Walks a table of rows and seven columns and paints each cell with the kit's paint functions.
 * paintTable hands a lambda to forEachCell, which places and clips one cell at a time and passes
 * on its padded inner rectangle; paintCell then picks the paint function by column number. The
 * widths, the headers and the switch share one column order, so a column moved in one place must
 * move in the others.
 */
#pragma once
// A keyword table drawn from the cells' paint functions, as a board's item
// delegates would draw it: shared by the gallery picture and the benchmark.

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include <QPainter>

#include "ui/kit/KeywordCells.h"

namespace KeywordTableSample {

struct Row {
    QString keyword;
    PopState pop;
    bool resolving = false;
    std::optional<int> rank, delta;
    Spark spark;
    std::optional<double> difficulty;
    QString tag;
    std::optional<bool> flash;
};

// The left edge of a column is the sum of the widths before it: Change starts 140 + 120 + 50 = 310
// right of the origin, and a row is 690 wide.
constexpr std::array<double, 7> kWidths = {140, 120, 50, 90, 120, 80, 90};
constexpr std::array<const char*, 7> kHeaders = {"Keyword", "Popularity", "Rank", "Change",
                                                 "History", "Difficulty", "Tags"};
constexpr double kPad = 6;

// Ranks as the board maps them: 1 at the top, 100 and beyond at the bottom, 0 for a day without one.
inline Spark sparkOfRanks(std::initializer_list<int> ranks) {
    Spark points;
    // Zero is tested before the clamp, which would otherwise turn a day without a rank into rank
    // 1. Rank 1 gives 0, rank 50 gives 49 / 99, about 0.49, and both 100 and 250 give 1.
    for (int r : ranks)
        points.push_back(r ? std::optional<double>((std::clamp(r, 1, 100) - 1) / 99.0) : std::nullopt);
    return points;
}

// Calls `paintCell(painter, inner, row, column)` for each cell, clipped to it.
template <typename PaintCell>
void forEachCell(QPainter& painter, QPointF origin, const std::vector<Row>& rows, double rowHeight,
                 PaintCell&& paintCell) {
    for (size_t r = 0; r < rows.size(); ++r) {
        double x = origin.x();
        for (int c = 0; c < 7; ++c) {
            QRectF cell(x, origin.y() + double(r) * rowHeight, kWidths[size_t(c)], rowHeight);
            painter.save();
            // Intersecting keeps a clip the caller has already set. The restore below must follow
            // each cell, or the next cell would be intersected with this one and nothing of it
            // would show; it also undoes the font and pen set by the cell.
            painter.setClipRect(cell, Qt::IntersectClip);
            paintCell(painter, cell.adjusted(kPad, 0, -kPad, 0), rows[r], c);
            painter.restore();
            x += kWidths[size_t(c)];
        }
    }
}

inline void paintCell(QPainter& p, const QRectF& inner, const Row& row, int column, double phase, const Theme& t,
                      const UiContext& context) {
    // Painted first, so the cell's content lands on top of it.
    paintRowFlash(p, inner, row.flash, t);
    switch (column) {
    case 0:
        p.setFont(Theme::asBody());
        p.setPen(t.primary);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, row.keyword);
        break;
    case 1: paintPopCell(p, inner, row.pop, row.resolving, 60, phase, t, context); break;
    case 2: paintRankText(p, inner, row.rank, t); break;
    case 3: paintRankDeltaCell(p, inner, row.rank, row.delta, t); break;
    case 4:
        paintRankHistory(p, QRectF(inner.left(), inner.center().y() - kRankHistoryHeight / 2, inner.width(),
                                   kRankHistoryHeight),
                         row.spark, row.delta, t);
        break;
    case 5: paintDifficultyCell(p, inner, row.difficulty, t); break;
    case 6: {
        // Measured before painting, because the chip is placed from its right edge: with an inner
        // right of 84, a chip 40 wide starts at 44.
        QSizeF chip = tagChipSize(row.tag);
        paintTagChip(p, QRectF(QPointF(inner.right() - chip.width(), inner.center().y() - chip.height() / 2), chip),
                     row.tag, t);
        break;
    }
    }
}

inline void paintTable(QPainter& painter, QPointF origin, const std::vector<Row>& rows, double rowHeight,
                       double phase, const Theme& theme, const UiContext& context) {
    forEachCell(painter, origin, rows, rowHeight, [&](QPainter& p, const QRectF& inner, const Row& row, int column) {
        paintCell(p, inner, row, column, phase, theme, context);
    });
}

}  // namespace KeywordTableSample
