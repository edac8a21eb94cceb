/*
 * Turns the rows of a rivals reply into what the Ratings board draws, without keeping state
 * between calls. The row filters and weeklyGrowth come first: ranks, scales and column choices are
 * built on them. Scales such as maxAbs and cMaxLog are taken over a set of rows and then passed
 * back in for each row's bars, so the bars of different rows compare. Widths start from the fixed
 * table in columns(), which the bar widths and snug() read again.
 */
#include "boards/ratings/RatingsRules.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QDateTime>
#include <QLocale>

#include "base/Clock.h"
#include "base/Countries.h"
#include "ui/kit/CountryFlag.h"

namespace RatingsRules {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The value a row sorts by under the week order: a loss below a gain of 0,
// and rows without a weekly change below every row that has one.
bool weekBefore(const RivalRow& a, const RivalRow& b) {
    if (a.count7d.has_value() != b.count7d.has_value()) return a.count7d.has_value();
    return a.count7d.value_or(0) > b.count7d.value_or(0);
}

}  // namespace

QString sortLabel(RatingsSort sort) {
    switch (sort) {
        case RatingsSort::week: return "+7 d";
        case RatingsSort::count: return "Ratings";
        case RatingsSort::stars: return "Rating";
    }
    return {};
}

std::vector<RivalRow> counted(const std::vector<RivalRow>& rows) {
    std::vector<RivalRow> out;
    for (const RivalRow& row : rows)
        if (row.count) out.push_back(row);
    return out;
}

const RivalRow* ours(const std::vector<RivalRow>& rows) {
    for (const RivalRow& row : rows)
        if (row.ours) return &row;
    return nullptr;
}


// Growth is measured against the count a week ago, found by taking the change off. With a count of
// 120 and a change of 20 that is 100, so 20%; with 90 and -10 it is also 100, so -10%. An app
// whose 5 ratings all came this week has 0 before, which gives none instead of a division by zero.
std::optional<double> weeklyGrowth(const RivalRow& row) {
    if (!row.count || !row.count7d) return std::nullopt;
    const std::int64_t before = *row.count - *row.count7d;
    if (before < 1) return std::nullopt;
    return double(*row.count7d) / double(before) * 100;
}

bool hasRatings(const RivalRow& row) { return row.count.value_or(0) > 0; }

std::vector<RivalRow> sortedRivals(const std::vector<RivalRow>& rows, RatingsSort sort) {
    std::vector<RivalRow> rivals;
    for (const RivalRow& row : rows)
        if (!row.ours) rivals.push_back(row);
    // The comparisons are strict, as std::stable_sort requires, so equal rows count as ties and
    // keep their order. A missing count or average sorts as 0.
    std::stable_sort(rivals.begin(), rivals.end(), [sort](const RivalRow& a, const RivalRow& b) {
        switch (sort) {
            case RatingsSort::week: return weekBefore(a, b);
            case RatingsSort::count: return a.count.value_or(0) > b.count.value_or(0);
            case RatingsSort::stars: return a.avg.value_or(0) > b.avg.value_or(0);
        }
        return false;
    });
    return rivals;
}

// Starts at 1 so the result can serve as a divisor even when nothing moved. A monthly loss is
// taken as it is, without its magnitude, because gainBars draws no month bar for one.
std::int64_t maxAbs(const std::vector<RivalRow>& rows) {
    std::int64_t largest = 1;
    for (const RivalRow& row : rows)
        largest = std::max<std::int64_t>({largest, std::abs(row.count7d.value_or(0)), row.count30d.value_or(0)});
    return largest;
}

double cMaxLog(const std::vector<RivalRow>& rows) {
    std::optional<std::int64_t> largest;
    for (const RivalRow& row : rows)
        if (row.count) largest = std::max(largest.value_or(*row.count), *row.count);
    if (!largest) return 1;
    // Raising small counts to 10 keeps the logarithm at 1 or more; a largest count of 1 would give
    // 0, and countFraction divides by this.
    return std::log10(double(*largest < 11 ? 10 : *largest));
}

double countFraction(const RivalRow& row, double cMaxLog) {
    if (!hasRatings(row)) return 0;
    // hasRatings has already proved that count is set. With 1,000 ratings beside a largest count
    // of 100,000 the fill is 3 / 5 = 0.6; a single rating gives log10(1) = 0, an empty bar.
    return std::log10(double(std::max<std::int64_t>(*row.count, 1))) / cMaxLog;
}

std::vector<RivalRow> rated(const std::vector<RivalRow>& rows) {
    std::vector<RivalRow> out;
    for (const RivalRow& row : rows)
        if (hasRatings(row)) out.push_back(row);
    return out;
}

std::optional<int> starsRank(const std::vector<RivalRow>& rows, const RivalRow& ours) {
    if (!hasRatings(ours) || !ours.avg) return std::nullopt;
    int rank = 1;
    for (const RivalRow& row : rated(rows))
        if (row.avg.value_or(0) > *ours.avg) ++rank;
    return rank;
}

// Rows without a growth figure take part as 0, so they rank above a loss: at -2%, beside one row
// at 5% and one without a figure, ours is 3.
int growthRank(const std::vector<RivalRow>& rows, const RivalRow& ours) {
    const double mine = weeklyGrowth(ours).value_or(0);
    int rank = 1;
    for (const RivalRow& row : rows)
        if (weeklyGrowth(row).value_or(0) > mine) ++rank;
    return rank;
}

double growthScaleTop(const std::vector<RivalRow>& rows) {
    double top = 0;
    for (const RivalRow& row : rows) top = std::max(top, weeklyGrowth(row).value_or(0));
    // A top of 12.3 becomes 13; when every row fell or has no growth, the scale still reaches 1.
    return std::max(1.0, std::ceil(top));
}

std::vector<std::int64_t> historyCounts(const RivalRow& row) {
    std::vector<std::int64_t> out;
    for (const RatingPoint& point : row.history.value_or(std::vector<RatingPoint>{}))
        if (point.count) out.push_back(*point.count);
    return out;
}

std::vector<std::int64_t> recentCounts(const RivalRow& row) {
    const std::vector<RatingPoint> history = row.history.value_or(std::vector<RatingPoint>{});
    std::vector<std::int64_t> out;
    // The last 8 entries are chosen before those without a count are dropped, so the result can be
    // shorter than 8 even with a long history. The size test keeps the unsigned subtraction from
    // wrapping below zero.
    for (std::size_t i = history.size() > 8 ? history.size() - 8 : 0; i < history.size(); ++i)
        if (history[i].count) out.push_back(*history[i].count);
    return out;
}

bool showsCountChart(const std::vector<std::int64_t>& counts) {
    // adjacent_find looks for the first neighbours that differ: 5, 5, 5 has none and gets no
    // chart, 5, 5, 6 does.
    return counts.size() >= 2 && std::adjacent_find(counts.begin(), counts.end(), std::not_equal_to<>()) != counts.end();
}

std::optional<QDate> collectingUntil(const RivalRow& row, const QDate& today) {
    const std::vector<RatingPoint> history = row.history.value_or(std::vector<RatingPoint>{});
    // Two entries alone don't settle it, since the growth is also missing when there was no rating
    // a week ago.
    if (history.size() > 1 && weeklyGrowth(row)) return std::nullopt;
    // The calendar day as written, whatever the time zone.
    auto day = [](const std::optional<std::string>& text) -> std::optional<QDate> {
        if (!text) return std::nullopt;
        const QDate date = QDate::fromString(qs(*text), "yyyy-MM-dd");
        if (!date.isValid()) return std::nullopt;
        return date;
    };
    // The week counts from the oldest history entry, then from the row's own day, then from today.
    // A day that doesn't parse falls through to the next choice. A start on March 7 gives March
    // 14.
    std::optional<QDate> start = history.empty() ? std::nullopt : day(history.front().day);
    if (!start) start = day(row.day);
    return start.value_or(today).addDays(7);
}

QDate today() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current().now().time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(now.count()).date();
}

QString monthDay(const QDate& day) { return QLocale().toString(day, "MMM d"); }

QString pct(double x) {
    // Magnitudes below 1 get two decimals so small changes stay readable. A minus comes from the
    // number itself; just the plus has to be added.
    const QString text = QString::asprintf(std::fabs(x) >= 1 ? "%.1f%%" : "%.2f%%", x);
    return x > 0 ? "+" + text : text;
}

QString growthText(double value) {
    // Zero must leave here: pct gives it no plus, so removing the first character below would cut
    // "0.00%" to ".00%".
    if (value == 0) return "0%";
    return pct(std::fabs(value)).remove(0, 1);
}

QString growthAccessible(double value) {
    if (value == 0) return "No change";
    return (value > 0 ? "Up " : "Down ") + growthText(value);
}

QString grouped(std::int64_t value) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(value)); }

QString signedCount(std::int64_t value) { return (value >= 1 ? "+" : "") + grouped(value); }

GainChip gainChip(std::optional<std::int64_t> value, int days) {
    return {value ? signedCount(*value) : QStringLiteral("\u2013"), "in " + QString::number(days) + " days"};
}

QString rankText(int rank, std::int64_t of, bool compact) {
    return "#" + QString::number(rank) + (compact ? "/" : " of ") + QString::number(of);
}

QString countryName(const std::string& cc) { return qs(Countries::name(cc)); }

QString place(const std::string& cc, WidthClass wc) {
    const QString mark = qs(flag(cc));
    return wc == WidthClass::compact ? mark : mark + " " + countryName(cc);
}

QString emptyTitle(const std::string& cc) { return "No ratings in " + countryName(cc) + " yet"; }

Columns columns(WidthClass wc) {
    switch (wc) {
        case WidthClass::wide: return {150, 200, 250, 150, 120, 160, 0, wc};
        case WidthClass::medium: return {110, 150, 180, 110, 0, 110, 0, wc};
        case WidthClass::compact: return {104, 0, 170, 104, 0, 110, 0, wc};
    }
    return {};
}

// Taking the smaller of need and width keeps hidden columns hidden and never widens one. In the
// wide class Ratings needs 100 + 8 + 48 = 156 of its 200. In the compact class that column is 0,
// its bar width comes out as -56, and the sum is 0 again.
Columns snug(WidthClass wc) {
    const Columns full = columns(wc);
    auto within = [](double need, double width) { return std::min(need, width); };
    // Stars and "4.62"; the count bar and "55,000"; the gain track and both
    // signed counts; the arrow and "12.5%"; the trend line.
    return {within(96, full.rating), within(ratingsBarWidth(wc) + 8 + 48, full.ratings),
            within(gainBarWidth(wc) + 8 + 44 + 8 + 44, full.gains), within(80, full.growth), full.history,
            full.appMin, 0, wc};
}

// Columns are only ever set to 0 here, so one the width class already hides stays hidden. History
// needs two recent counts in at least one row, because a single point makes no line.
Columns columns(WidthClass wc, const std::vector<RivalRow>& rows) {
    Columns c = columns(wc);
    auto any = [&rows](auto filled) { return std::any_of(rows.begin(), rows.end(), filled); };
    if (!any([](const RivalRow& row) { return hasRatings(row) && row.avg; })) c.rating = 0;
    if (!any([](const RivalRow& row) { return hasRatings(row); })) c.ratings = 0;
    if (!any([](const RivalRow& row) { return row.count7d || row.count30d; })) c.gains = 0;
    if (!any([](const RivalRow& row) { return weeklyGrowth(row).has_value(); })) c.growth = 0;
    if (!any([](const RivalRow& row) { return recentCounts(row).size() >= 2; })) c.history = 0;
    return c;
}

double gainBarWidth(WidthClass wc) { return std::max(40.0, columns(wc).gains - 110); }

double ratingsBarWidth(WidthClass wc) { return std::min(100.0, columns(wc).ratings - 56); }

GainBars gainBars(const RivalRow& row, std::int64_t maxAbs, double width) {
    GainBars bars;
    const double scale = double(std::max<std::int64_t>(maxAbs, 1));
    // A bar that is drawn is at least 2 wide, so a tiny change still shows. With maxAbs 400 and
    // width 140, a month of 300 gives 105, while a week of -1 would give 0.35 and becomes 2,
    // marked as a loss.
    if (row.count30d && *row.count30d >= 1) bars.month = std::max(2.0, double(*row.count30d) * width / scale);
    const std::int64_t week = row.count7d.value_or(0);
    if (week != 0) bars.week = std::max(2.0, width * double(std::abs(week)) / scale);
    bars.weekLoss = week < 0;
    return bars;
}

double dotX(double value, double lo, double hi, double width) {
    // The least span avoids a division by zero when all values on the strip are equal.
    const double span = hi - lo >= 0.0001 ? hi - lo : 0.0001;
    double t = (value - lo) / span;
    // NaN has to be replaced before the clamp, which would let it through.
    if (std::isnan(t)) t = 0;
    return width * std::clamp(t, 0.0, 1.0);
}

std::vector<QPointF> areaPoints(const std::vector<std::int64_t>& points, const QSizeF& size) {
    std::vector<QPointF> out;
    if (points.empty()) return out;
    const auto [lo, hi] = std::minmax_element(points.begin(), points.end());
    // Equal counts would make the span 0; with 1 they all lie on the bottom line.
    const double span = std::max<double>(1, double(*hi - *lo));
    const double steps = points.size() > 1 ? double(points.size() - 1) : 1;
    // Heights are turned over because y grows downwards. In a 106 by 52 box the counts 10, 20, 30
    // become (3, 46), (53, 26) and (103, 6); a single count sits at the left edge, x 3.
    for (std::size_t i = 0; i < points.size(); ++i)
        out.emplace_back(3 + (size.width() - 6) * double(i) / steps,
                         (size.height() - 6) - (size.height() - 12) * double(points[i] - *lo) / span);
    return out;
}

QString areaHelp(const std::vector<std::int64_t>& points) {
    if (points.empty()) return {};
    return grouped(points.front()) + " → " + grouped(points.back());
}

}  // namespace RatingsRules
