/*
 * Puts ranks on one vertical scale shared by the rank-10 mark and both ends of the slope, so the
 * line can be read against the mark.
 */
#include "boards/listing/RankSlopeGeometry.h"

#include <algorithm>

namespace RankSlopeGeometry {

double y(std::int64_t rank, double height) {
    // At height 55 one rank is one point: rank 1 lies at 3, rank 50 and beyond at 52.
    return 3 + double(std::min<std::int64_t>(rank, 50) - 1) * (height - 6) / 49;
}

QLineF tenMark(const QSizeF& size) { return {0, y(10, size.height()), size.width(), y(10, size.height())}; }

std::optional<Slope> slope(std::optional<std::int64_t> from, std::optional<std::int64_t> to, const QSizeF& size) {
    if (!from || !to) return std::nullopt;
    Slope out{QLineF(8, y(*from, size.height()), size.width() - 8, y(*to, size.height()))};
    out.tone = *to < *from ? Tone::good : *to > *from ? Tone::bad : Tone::flat;
    return out;
}

}  // namespace RankSlopeGeometry
