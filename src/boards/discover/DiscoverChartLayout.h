#pragma once
// The Discover chart's geometry without fonts or painting: which rows are
// plotted, the coverage note, the plot rectangle and scales, the worth-it
// zone and where each phrase's label goes. Text widths come from the caller.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "feeds/CommandRecords.h"

namespace DiscoverChart {

// One laid-out phrase: its dot, and its label when a free spot was found.
struct Placed {
    DiscoverRow row;
    QPointF dot;
    std::optional<QRectF> label;
    bool leader = false;  // the label stands away from the dot
};

// The plot rectangle inside an area, and the value scales onto it.
struct Scales {
    QRectF plot;
    double x(double difficulty) const;  // 0 at the left, 100 at the right
    double y(double popularity) const;  // 0 at the bottom, 100 at the top
};
Scales scales(QSizeF area);

// The rows with both a popularity and a difficulty, in reply order.
std::vector<DiscoverRow> plotted(const std::vector<DiscoverRow>& rows);
// "3 phrases have no popularity yet", "1 phrase has no difficulty yet" or empty.
std::string note(const std::vector<DiscoverRow>& rows);

// The worth-it zone: difficulty 0 to 40, popularity from max(minPop, 40) up.
QRectF zone(const Scales& scales, std::int64_t minPop);
std::string zoneHelp(std::int64_t minPop);
// "bird call · popularity 55 · difficulty 50".
std::string dotHelp(const DiscoverRow& row);

// Width of a phrase set in the 11 pt semibold system font.
using Measure = std::function<double(const std::string&)>;
inline constexpr double kLabelHeight = 14;

// The line from a dot to the nearest point of its label, as drawn.
QLineF leaderLine(const QPointF& dot, const QRectF& label);

// Labels beside their dots or at a near spot with a leader, overlapping
// neither dots nor each other; no leader crosses another leader, a label or
// another dot. A dot with no free spot has no label. Picked phrases first,
// then the more popular. One result per row, in row order.
std::vector<Placed> layout(const std::vector<DiscoverRow>& rows, const Scales& scales,
                           const std::set<std::string>& picked, const Measure& measure);

}  // namespace DiscoverChart
