#pragma once
// Where the two-point rank line lies: ranks 1 to 50 spread over the height
// with 3 points kept at top and bottom; worse ranks sit on the 50 line.

#include <cstdint>
#include <optional>

#include <QLineF>
#include <QPointF>
#include <QSizeF>

namespace RankSlopeGeometry {

enum class Tone { good, bad, flat };

// y(r) = 3 + (min(r, 50) − 1) × (H − 6) / 49; ranks below 1 are not clamped.
double y(std::int64_t rank, double height);
// The dashed rank-10 mark across the whole width.
QLineF tenMark(const QSizeF& size);

struct Slope {
    QLineF line;   // from (8, y(from)) to (W − 8, y(to))
    Tone tone = Tone::flat;
    QPointF ring() const { return line.p1(); }
    QPointF dot() const { return line.p2(); }
};
// None unless both ranks are known.
std::optional<Slope> slope(std::optional<std::int64_t> from, std::optional<std::int64_t> to, const QSizeF& size);

}  // namespace RankSlopeGeometry
