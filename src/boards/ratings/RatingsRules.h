#pragma once
// The Ratings board's pure rules: the user's row, the weekly growth of a row,
// the rival order, ranks, scales, number texts, the first day a weekly change
// can exist, the column widths and the geometry of its two charts. QtCore only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include "feeds/RatingRecords.h"
#include "ui/kit/BoardLayout.h"

// The order of the rival lines; the label is the sort control's segment.
enum class RatingsSort { week, count, stars };

namespace RatingsRules {

constexpr RatingsSort kSorts[] = {RatingsSort::week, RatingsSort::count, RatingsSort::stars};
QString sortLabel(RatingsSort sort);

// The rows the board shows: those with a count, in reply order.
std::vector<RivalRow> counted(const std::vector<RivalRow>& rows);
// The first row marked as ours, or null.
const RivalRow* ours(const std::vector<RivalRow>& rows);
// count_7d ÷ (count − count_7d) × 100 when a week earlier held at least one rating.
std::optional<double> weeklyGrowth(const RivalRow& row);
bool hasRatings(const RivalRow& row);

// The rival rows (ours left out) in the chosen order; ties keep reply order.
std::vector<RivalRow> sortedRivals(const std::vector<RivalRow>& rows, RatingsSort sort);

// The largest of |count_7d| and count_30d over the rows, at least 1.
std::int64_t maxAbs(const std::vector<RivalRow>& rows);
// log10 of the largest count, counted as 10 below 11; 1 without counts.
double cMaxLog(const std::vector<RivalRow>& rows);
// The ratings bar's fill: log10(count, at least 1) ÷ cMaxLog, 0 without ratings.
double countFraction(const RivalRow& row, double cMaxLog);

// Rows with at least one rating.
std::vector<RivalRow> rated(const std::vector<RivalRow>& rows);
// 1 + the rated rows with a higher average; none while our app shows no
// rating, so the label never reads a rank beyond the rated apps.
std::optional<int> starsRank(const std::vector<RivalRow>& rows, const RivalRow& ours);
// 1 + the rows with a higher weekly growth (0 without one).
int growthRank(const std::vector<RivalRow>& rows, const RivalRow& ours);
// The largest weekly growth rounded up, at least 1.
double growthScaleTop(const std::vector<RivalRow>& rows);
// The counts of the history entries that have one, oldest first.
std::vector<std::int64_t> historyCounts(const RivalRow& row);
// The counts of the last 8 entries.
std::vector<std::int64_t> recentCounts(const RivalRow& row);
// The ratings tile draws the count chart for 2 or more counts that differ.
bool showsCountChart(const std::vector<std::int64_t>& counts);

// The first calendar day on which the row's weekly change can exist; none
// when it exists already. `today` stands in when the row names no day.
std::optional<QDate> collectingUntil(const RivalRow& row, const QDate& today);
// Today's calendar day by the program's clock, in the local time zone.
QDate today();
// "Mar 14".
QString monthDay(const QDate& day);

// "+12.3%", "+0.50%", "0.00%", "-3.0%".
QString pct(double x);
// The signed growth label's text: "0%" for 0, else pct of the magnitude.
QString growthText(double value);
QString growthAccessible(double value);

// A whole number grouped by the English locale.
QString grouped(std::int64_t value);
// "+" before 1 or more; 0 bare; a fall keeps its minus.
QString signedCount(std::int64_t value);
// A gain chip's two parts: the signed count ("–" for none) and, in words, the
// days it counts, so the count never runs into the figure of the period.
struct GainChip {
    QString count, period;
};
GainChip gainChip(std::optional<std::int64_t> value, int days);
// "#2 of 7", or "#2/7" when compact.
QString rankText(int rank, std::int64_t of, bool compact);
QString countryName(const std::string& cc);
// The flag alone when compact, else the flag and the country name.
QString place(const std::string& cc, WidthClass wc);
QString emptyTitle(const std::string& cc);

// The table's fixed columns; 0 hides one. `appWant` is the room the widest
// app name asks for, icon included (0: none asked).
struct Columns {
    double rating, ratings, gains, growth, history, appMin;
    double appWant = 0;
    WidthClass wc = WidthClass::wide;
};
Columns columns(WidthClass wc);
// The least each column needs for what its cells draw, in the same order:
// what a column has beyond it can go to the app names.
Columns snug(WidthClass wc);
// The width class's columns less those that every row would show as a dash
// (no ratings, no weekly or monthly change, no growth, no history), so a
// column and its cells leave together.
Columns columns(WidthClass wc, const std::vector<RivalRow>& rows);
// The Gains column less 110, at least 40.
double gainBarWidth(WidthClass wc);
// The Ratings column less 56, at most 100.
double ratingsBarWidth(WidthClass wc);

// The gain bars inside a track `width` wide; 0 where none is drawn.
struct GainBars {
    double month = 0;
    double week = 0;
    bool weekLoss = false;
};
GainBars gainBars(const RivalRow& row, std::int64_t maxAbs, double width);

// Where a value sits on a dot strip `width` wide.
double dotX(double value, double lo, double hi, double width);

// The line of an area chart in a `size` box: 3 points from the sides, 6
// from the top and the bottom.
std::vector<QPointF> areaPoints(const std::vector<std::int64_t>& points, const QSizeF& size);
// "first → last", empty without points.
QString areaHelp(const std::vector<std::int64_t>& points);

}  // namespace RatingsRules
