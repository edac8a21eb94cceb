// The Discover chart's geometry and label placement.

#include "boards/discover/DiscoverChartLayout.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "boards/discover/DiscoverRules.h"

namespace DiscoverChart {
namespace {

// NaN is caught first because std::clamp would hand it back unchanged and it would spread into
// every coordinate built from it.
double clamped(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 100.0); }

// Interiors meet; rectangles that only share an edge do not overlap.
bool overlaps(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// Unlike overlaps, shared edges count here, so a label may sit flush against the bounds.
bool contains(const QRectF& outer, const QRectF& inner) {
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top() &&
           inner.bottom() <= outer.bottom();
}

// Each axis contributes a gap only when the point lies beyond that side, so a point inside gives
// 0. One 5 left of and 12 above a corner gives 13.
double distance(const QPointF& point, const QRectF& rect) {
    double dx = std::max({0.0, rect.left() - point.x(), point.x() - rect.right()});
    double dy = std::max({0.0, rect.top() - point.y(), point.y() - rect.bottom()});
    return std::sqrt(dx * dx + dy * dy);
}

// Whether two segments cross inside both; segments that only touch, such as
// two leaders from one shared dot, do not.
bool crosses(const QLineF& a, const QLineF& b) {
    auto side = [](const QPointF& from, const QPointF& to, const QPointF& point) {
        // The cross product's sign tells which side of the line the point falls on. Values within
        // 1e-9 of zero become 0, which makes the products below 0 instead of negative, so touching
        // or collinear segments are not crossings.
        const double turn = (to.x() - from.x()) * (point.y() - from.y()) - (to.y() - from.y()) * (point.x() - from.x());
        return (turn > 1e-9) - (turn < -1e-9);
    };
    return side(a.p1(), a.p2(), b.p1()) * side(a.p1(), a.p2(), b.p2()) < 0 &&
           side(b.p1(), b.p2(), a.p1()) * side(b.p1(), b.p2(), a.p2()) < 0;
}

struct Candidate {
    QRectF rect;
    bool leader;
};

// Beside the dot first, then a ring of spots further out that need a leader.
std::vector<Candidate> candidates(QPointF p, double w) {
    // The order is the preference, since layout takes the first candidate that passes its tests.
    const double h = kLabelHeight;
    std::vector<Candidate> out{
        {{p.x() + 8, p.y() - 7, w, h}, false},
        {{p.x() - 8 - w, p.y() - 7, w, h}, false},
        {{p.x() - w / 2, p.y() - 22, w, h}, false},
        {{p.x() - w / 2, p.y() + 8, w, h}, false},
    };
    // Spots stay close: a label further out reads as another dot's, so a dot
    // with none of them free goes unnamed (its help text still names it).
    const QPointF spots[] = {{16, -18}, {16, 18}, {-16, -18}, {-16, 18}, {24, -30}, {24, 30}, {-24, -30}, {-24, 30}};
    for (const auto& spot : spots) {
        // A leftward spot sets the label's right edge, hence the subtracted width. With the dot at
        // x 100 and a width of 40, offset -16 puts the label from 44 to 84, as near as offset 16
        // on the other side.
        double left = spot.x() > 0 ? p.x() + spot.x() : p.x() + spot.x() - w;
        out.push_back({{left, p.y() + spot.y() - 7, w, h}, true});
    }
    return out;
}

// Whether a segment runs through the inside of a rectangle; one that only
// touches its edge does not.
bool runsThrough(const QLineF& line, const QRectF& rect) {
    // Clips the segment against the four sides in turn. from and to bound the stretch still
    // inside, as fractions of its length: sides being entered raise from, sides being left lower
    // to.
    double from = 0, to = 1;
    const double dx = line.dx(), dy = line.dy();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {line.x1() - rect.left(), rect.right() - line.x1(), line.y1() - rect.top(),
                        rect.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side, the segment never meets it, and dividing would blow up. It is
        // either wholly outside or on the edge, which ends the test, or this side sets no limit.
        if (std::abs(p[i]) < 1e-12) {
            if (q[i] <= 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) from = std::max(from, t);
        else to = std::min(to, t);
    }
    // An empty or point-sized stretch means the segment misses the rectangle or only grazes a
    // corner.
    if (to - from <= 1e-9) return false;
    // Inside, not along an edge: the middle of the clipped part lies within.
    const QPointF middle = line.pointAt((from + to) / 2);
    return middle.x() > rect.left() && middle.x() < rect.right() && middle.y() > rect.top() && middle.y() < rect.bottom();
}

}  // namespace

// Clamping the dot to the label's ranges gives the label's nearest point, so the leader is as
// short as it can be. layout tests this same line for collisions.
QLineF leaderLine(const QPointF& dot, const QRectF& label) {
    return {dot, QPointF(std::clamp(dot.x(), label.left(), label.right()), std::clamp(dot.y(), label.top(), label.bottom()))};
}

// Both scores run from 0 to 100. Popularity is subtracted from the bottom because y grows
// downwards: in a plot 200 high, popularity 75 lies 150 above the bottom edge.
double Scales::x(double difficulty) const { return plot.left() + clamped(difficulty) / 100 * plot.width(); }
double Scales::y(double popularity) const { return plot.bottom() - clamped(popularity) / 100 * plot.height(); }

// Leaves margins of 26 left, 10 right, 4 top and 18 bottom, so an area of 336 by 222 gives a plot
// of 300 by 200. The floor of 10 keeps a tiny area from yielding an empty or negative plot.
Scales scales(QSizeF area) {
    return {QRectF(26, 4, std::max(area.width() - 36, 10.0), std::max(area.height() - 22, 10.0))};
}

// Tests whether the values are present, not their size, so a popularity of 0 is still plotted.
std::vector<DiscoverRow> plotted(const std::vector<DiscoverRow>& rows) {
    std::vector<DiscoverRow> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [](const DiscoverRow& row) { return row.pop && row.difficulty; });
    return out;
}

// Reports one gap at a time, popularity first. A row lacking both counts only under popularity:
// two rows without popularity and three lacking just difficulty give "2 phrases have no popularity
// yet".
std::string note(const std::vector<DiscoverRow>& rows) {
    auto noPop = std::count_if(rows.begin(), rows.end(), [](const DiscoverRow& row) { return !row.pop; });
    auto noDifficulty =
        std::count_if(rows.begin(), rows.end(), [](const DiscoverRow& row) { return row.pop && !row.difficulty; });
    auto counted = [](std::ptrdiff_t n, const char* what) {
        return std::to_string(n) + " " + (n == 1 ? "phrase has" : "phrases have") + " no " + what + " yet";
    };
    if (noPop >= 1) return counted(noPop, "popularity");
    if (noDifficulty >= 1) return counted(noDifficulty, "difficulty");
    return {};
}

QRectF zone(const Scales& scales, std::int64_t minPop) {
    // Held between 40 and 100, so the zone's lower edge never leaves the plot. With minPop 55 and
    // a plot 200 high, the zone covers the top 90; at 100 it has no height.
    double threshold = static_cast<double>(std::min<std::int64_t>(std::max<std::int64_t>(minPop, 40), 100));
    const QRectF& plot = scales.plot;
    return {plot.left(), plot.top(), 0.4 * plot.width(), scales.y(threshold) - plot.top()};
}

std::string zoneHelp(std::int64_t minPop) {
    return "Searched and beatable: popularity " + std::to_string(std::max<std::int64_t>(minPop, 40)) +
           "+, difficulty up to 40";
}

std::string dotHelp(const DiscoverRow& row) {
    return row.term + " · popularity " + std::to_string(row.pop.value_or(0)) + " · difficulty " +
           std::to_string(Discover::rounded(row.difficulty.value_or(0)));
}

// Places labels greedily: rows are visited by importance, each takes its first acceptable
// candidate, and nothing placed is moved later. Terms are the keys throughout, and rows sharing a
// term share the first one's point.
std::vector<Placed> layout(const std::vector<DiscoverRow>& rows, const Scales& scales,
                           const std::set<std::string>& picked, const Measure& measure) {
    std::map<std::string, QPointF> points;
    for (const auto& row : rows)
        points.emplace(row.term, QPointF(scales.x(row.difficulty.value_or(0)), scales.y(row.pop.value_or(0))));

    std::vector<QRectF> taken;
    // Every dot's square is reserved before any label is placed, so no label covers a dot, even
    // one that ends up unnamed.
    for (const auto& entry : points) taken.emplace_back(entry.second.x() - 4, entry.second.y() - 4, 8, 8);

    std::vector<const DiscoverRow*> byPlace;
    for (const auto& row : rows) byPlace.push_back(&row);
    // Picked terms choose first, then higher popularity. The stable sort keeps equal rows in input
    // order, so the same input gives the same layout.
    std::stable_sort(byPlace.begin(), byPlace.end(), [&](const DiscoverRow* a, const DiscoverRow* b) {
        bool aPicked = picked.count(a->term) > 0, bPicked = picked.count(b->term) > 0;
        if (aPicked != bPicked) return aPicked;
        return a->pop.value_or(0) > b->pop.value_or(0);
    });

    const QRectF bounds = scales.plot.adjusted(-2, -2, 2, 2);
    std::map<std::string, Candidate> placed;
    std::vector<QRectF> labels;
    std::vector<QLineF> leaders;
    for (const DiscoverRow* row : byPlace) {
        QPointF own = points.at(row->term);
        double width = std::ceil(measure(row->term)) + 2;
        for (const auto& candidate : candidates(own, width)) {
            if (!contains(bounds, candidate.rect)) continue;
            // The dot's own square is in this list too. Its half width of 4 plus the margin of 3
            // reaches 7, so the side spots starting 8 away still pass.
            bool free = std::none_of(taken.begin(), taken.end(), [&](const QRectF& other) {
                return overlaps(candidate.rect, other.adjusted(-3, -1, 3, 1));
            });
            if (!free) continue;
            // A leader drawn through a label would tie that label to the wrong dot.
            if (std::any_of(leaders.begin(), leaders.end(),
                            [&](const QLineF& other) { return runsThrough(other, candidate.rect); }))
                continue;
            if (candidate.leader) {
                const QLineF line = leaderLine(own, candidate.rect);
                if (std::any_of(leaders.begin(), leaders.end(), [&](const QLineF& other) { return crosses(line, other); }))
                    continue;
                if (std::any_of(labels.begin(), labels.end(), [&](const QRectF& other) { return runsThrough(line, other); }))
                    continue;
                // Nor through another dot, which it would seem to name.
                const bool overDot = std::any_of(points.begin(), points.end(), [&](const auto& entry) {
                    const QRectF square(entry.second.x() - 4, entry.second.y() - 4, 8, 8);
                    // Squares containing the leader's start are skipped, otherwise its own dot
                    // would reject every leader.
                    return !square.contains(own) && runsThrough(line, square);
                });
                if (overDot) continue;
                // Recorded only after the last test that could reject the candidate, so abandoned
                // leaders never block later labels.
                leaders.push_back(line);
            } else {
                // Beside the dot only when no other dot is about as close to that spot.
                double mine = distance(own, candidate.rect);
                // Without a leader, nearness alone ties label to dot. If its own dot is 8 away,
                // every other dot must be at least 11 away.
                bool clear = std::all_of(points.begin(), points.end(), [&](const auto& entry) {
                    return entry.first == row->term || mine + 3 <= distance(entry.second, candidate.rect);
                });
                if (!clear) continue;
            }
            taken.push_back(candidate.rect);
            // Labels are also kept apart from the dot squares in taken, because later leaders are
            // tested against the two by different rules.
            labels.push_back(candidate.rect);
            placed[row->term] = candidate;
            break;
        }
    }

    std::vector<Placed> out;
    // Results follow the input order, not the placing order, with one entry per row. A row that
    // found no spot keeps its point and has no label.
    for (const auto& row : rows) {
        Placed item{row, points.at(row.term), std::nullopt, false};
        if (auto found = placed.find(row.term); found != placed.end()) {
            item.label = found->second.rect;
            item.leader = found->second.leader;
        }
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace DiscoverChart
