#include "boards/listing/FlowGeometry.h"

#include <algorithm>

namespace FlowGeometry {

std::vector<QRectF> place(const QRectF& bounds, const std::vector<QSizeF>& children, double spacing) {
    std::vector<QRectF> frames;
    double x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF& child : children) {
        // x already holds the gap after the previous child, so a child
        // ending exactly at the right edge stays in the row.
        if (x > bounds.left() && x + child.width() > bounds.right()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        frames.emplace_back(QPointF(x, y), child);
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
    }
    return frames;
}

QSizeF measure(std::optional<double> width, const std::vector<QSizeF>& children, double spacing) {
    const double w = width.value_or(kOpenWidth);
    double bottom = 0;
    for (const QRectF& frame : place(QRectF(0, 0, w, 0), children, spacing)) bottom = std::max(bottom, frame.bottom());
    return {w, bottom};
}

}  // namespace FlowGeometry
