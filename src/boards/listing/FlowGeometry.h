#pragma once
// The wrapping row: children side by side at their ideal sizes, a new row
// whenever the next child would pass the right edge. Measuring and placing
// are one walk, so the layout and its tests agree.

#include <optional>
#include <vector>

#include <QRectF>
#include <QSizeF>

namespace FlowGeometry {

constexpr double kOpenWidth = 600;

// Top-left frames of the children inside `bounds`.
std::vector<QRectF> place(const QRectF& bounds, const std::vector<QSizeF>& children, double spacing);
// The size the rows need at the proposed width (600 when open): always the
// whole width, and height 0 without children.
QSizeF measure(std::optional<double> width, const std::vector<QSizeF>& children, double spacing);

}  // namespace FlowGeometry
