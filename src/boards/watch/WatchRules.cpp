/*
 * Turns watch report records into what the board draws: texts, colour indexes, bar lengths, chart
 * points and column rectangles. The functions keep no state between calls, so a result depends on
 * the arguments and, for grouped numbers and dates, on the default locale. Missing optional fields
 * are replaced here, so the painting code gets ready values. The geometry functions work in the
 * coordinates of the size or rectangle passed in.
 */
#include "boards/watch/WatchRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <QLocale>

#include "base/Countries.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/ShortName.h"

namespace Tint {

// Gives each rival a palette index in order of first appearance, starting again at 0 after
// kPaletteSize rivals. Our own rows and repeated ids are skipped without using up an index, so the
// colours depend on the row order.
std::map<std::string, int> map(const std::vector<WatchRow>& rows) {
    std::map<std::string, int> given;
    int assigned = 0;
    for (const WatchRow& row : rows) {
        if (row.ours || given.count(row.appId)) continue;
        given[row.appId] = assigned++ % kPaletteSize;
    }
    return given;
}

}  // namespace Tint

namespace WatchRules {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString grouped(std::int64_t value) { return QLocale().toString(static_cast<qlonglong>(value)); }

// The magnitude of a signed count, safe for the smallest value.
std::uint64_t magnitude(std::int64_t value) {
    // Negates in unsigned arithmetic, which wraps by definition: -5 becomes 5 and the smallest
    // value becomes 2^63, which a signed negation could not hold.
    return value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// Expects the number without its sign. Zero counts as positive and reads "+0".
QString signedText(std::int64_t value, const QString& number) {
    return (value < 0 ? QStringLiteral("−") : QStringLiteral("+")) + number;
}

}  // namespace

std::int64_t periodDays(const WatchFeed& feed) { return feed.days.value_or(30); }

// A count in the feed wins even when it is 0; the number of avatars is used only when the feed has
// none.
std::int64_t rivalCount(const WatchFeed& feed, std::size_t avatars) {
    return feed.rivals ? *feed.rivals : static_cast<std::int64_t>(avatars);
}

QString countryName(const std::string& cc) { return qs(Countries::name(cc)); }

QString flagText(const std::string& cc) { return qs(flag(cc)); }

RivalsTile rivalsTile(const WatchFeed& feed, const std::string& cc, std::size_t avatars) {
    // A set of lower-cased codes, so "US" and "us" count as one country.
    std::set<std::string> countries;
    for (const WatchRow& row : feed.rows.value_or(std::vector<WatchRow>{}))
        countries.insert(QString::fromStdString(row.cc).toLower().toStdString());
    RivalsTile tile;
    // Rows that agree on a single country decide the name; with none or several it is the feed's
    // country, then the caller's.
    if (countries.size() == 1) tile.shownCountry = *countries.begin();
    else tile.shownCountry = feed.cc.value_or(cc);
    const auto setSize = static_cast<std::int64_t>(countries.size());
    // The larger number wins, so the tile does not claim fewer countries than its rows show: a
    // feed count of 1 with rows from 3 countries gives 3.
    tile.countryCount = feed.countries ? std::max(*feed.countries, setSize) : setSize;
    const std::int64_t n = rivalCount(feed, avatars);
    tile.title = QString::number(n) + (n == 1 ? " rival" : " rivals");
    if (tile.countryCount < 2) {
        tile.place = countryName(tile.shownCountry);
        tile.help = "Rivals watched for this app";
    } else {
        tile.place = QString::number(tile.countryCount) + " countries";
        tile.help = "Rivals watched for this app, ratings read in " + QString::number(tile.countryCount) + " countries";
    }
    return tile;
}

// Returns how many tiles go in each row. Wide puts all in one; otherwise they go in pairs with a
// single one last, so 5 gives 2, 2, 1. Zero or fewer tiles give no rows.
std::vector<int> tileRows(int tiles, bool wide) {
    std::vector<int> rows;
    if (tiles <= 0) return rows;
    if (wide) return {tiles};
    for (int left = tiles; left > 0; left -= 2) rows.push_back(std::min(left, 2));
    return rows;
}

QString nameWithFlag(const WatchRow& row) { return qs(shortName(row.name)) + " " + flagText(row.cc); }

QString fastestHelp(const WatchRow& row, std::int64_t days) {
    return "Fastest-growing rival, ratings gained in " + QString::number(days) + " days, " + countryName(row.cc);
}

QString oursHelp(std::int64_t days, const std::string& cc) {
    return "Our ratings gained in " + QString::number(days) + " days, " + countryName(cc);
}

// Shows the first and last point only; without points it reads "0 → 0".
QString oursRange(const WatchRow& row) {
    const std::int64_t first = row.points.empty() ? 0 : row.points.front();
    const std::int64_t last = row.points.empty() ? 0 : row.points.back();
    return QString::number(first) + " → " + QString::number(last);
}

bool weLead(double gap) { return gap < 1; }

// The gap is the top rival's gain divided by ours. From 1 upward it is rounded, so 1.4 reads ×1
// and 2.5 reads ×3.
QString gapText(double gap) {
    // Rounded, a lead of 90 against 60 would read as a gap of ×1.
    if (weLead(gap)) return "We lead";
    // Halves away from zero, clamped to what a 64-bit count can hold.
    double rounded = std::round(gap);
    std::int64_t whole = 0;
    // NaN passes the lead test, because its comparisons are false, and converting it to an integer
    // is undefined, so it is caught first and reads ×0. The limit of 9.2e18 lies just below 2^63
    // for the same reason.
    if (std::isnan(rounded)) whole = 0;
    else if (rounded >= 9.2e18) whole = std::numeric_limits<std::int64_t>::max();
    else if (rounded <= -9.2e18) whole = std::numeric_limits<std::int64_t>::min();
    else whole = static_cast<std::int64_t>(rounded);
    return "×" + grouped(whole);
}

QString gapTitle(const std::string& cc) { return "Gap in " + countryName(cc) + " " + flagText(cc); }

QString gapHelp(const WatchFeed& feed, const std::string& cc) {
    const QString country = countryName(cc);
    if (feed.gap && weLead(*feed.gap)) {
        const QString name = feed.gapName ? qs(shortName(*feed.gapName)) : QStringLiteral("the top rival");
        return "We gained more ratings in " + country + " than " + name;
    }
    const QString name = feed.gapName ? qs(shortName(*feed.gapName)) : QStringLiteral("Top rival");
    return name + "'s gain in " + country + " ÷ ours in " + country;
}

// The scale for the gain bars, never below 1. Missing own data counts as 0, so a report with only
// losses also gives 1.
std::int64_t largestGain(const WatchFeed& feed) {
    std::int64_t largest = feed.ours ? feed.ours->gain : 0;
    for (const WatchRow& row : feed.rows.value_or(std::vector<WatchRow>{})) largest = std::max(largest, row.gain);
    return largest < 2 ? 1 : largest;
}

// Keeps 100 of the width free of the bar and scales the rest: a gain of 50 against 100 in a width
// of 300 gives 100. Zero and negative gains get the minimum length of 3, so a bar is still
// visible.
double gainBarLength(std::int64_t gain, std::int64_t maxGain, double width) {
    const double scale = maxGain < 1 ? 1.0 : static_cast<double>(maxGain);
    return std::max(3.0, static_cast<double>(gain) * (width - 100) / scale);
}

QString gainText(std::int64_t gain) {
    return signedText(gain, QLocale().toString(static_cast<qulonglong>(magnitude(gain))));
}

// No percentage gives an empty text, while a known 0 gives "+0%".
QString pctText(const std::optional<std::int64_t>& pct) {
    if (!pct) return {};
    return signedText(*pct, QString::number(static_cast<qulonglong>(magnitude(*pct)))) + "%";
}

QString trendHelp(const std::vector<std::int64_t>& points) {
    QStringList parts;
    for (std::int64_t point : points) parts << grouped(point);
    return parts.join(" → ");
}

// Spreads the points evenly across the width and scales values between lowest and highest, with a
// margin of 4 on each side. Values 10, 20, 30 in 120 by 40 give (4, 36), (60, 20) and (116, 4); y
// grows downward, so the highest value is on top.
std::vector<QPointF> trendPoints(const std::vector<std::int64_t>& points, const QSizeF& size) {
    std::vector<QPointF> out;
    if (points.empty()) return out;
    // Converted to double before subtracting, as the difference of two 64-bit counts could
    // overflow.
    const double low = static_cast<double>(*std::min_element(points.begin(), points.end()));
    const double high = static_cast<double>(*std::max_element(points.begin(), points.end()));
    // At least 1, so equal values do not divide by zero; they form a flat line at the bottom
    // margin. The divisor below does the same for a single point, which lands at x = 4.
    const double span = std::max(high - low, 1.0);
    const double divisor = points.size() == 1 ? 1.0 : static_cast<double>(points.size() - 1);
    const double w = size.width(), h = size.height();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double value = static_cast<double>(points[i]);
        out.emplace_back((w - 8) * static_cast<double>(i) / divisor + 4, (h - 4) - (h - 8) * (value - low) / span);
    }
    return out;
}

// Needs both an average and at least one rating, so an average without ratings is not shown.
bool showsStars(const WatchRow& row) { return row.avg && row.count && *row.count >= 1; }

QString starsText(double avg) { return QString::asprintf("%.2f", avg); }

QString headerTrend(std::int64_t days) { return QString::number(days) + " days"; }

QStringList legendTexts(std::int64_t days) {
    const QString n = QString::number(days);
    return {"Bar: ratings gained in " + n + " days", "%: growth on the count " + n + " days ago"};
}

// Splits the avatars into those drawn and a chip for the rest: 8 with a limit of 5 gives 5 and
// "+3". When all fit, the chip stays empty; a negative limit counts as 0.
Overflow overflow(std::size_t avatars, int limit) {
    const std::size_t cap = static_cast<std::size_t>(std::max(limit, 0));
    Overflow out;
    out.shown = static_cast<int>(std::min(avatars, cap));
    if (avatars > cap) out.chip = "+" + QString::number(static_cast<qulonglong>(avatars - cap));
    return out;
}

// The number covers all names, though at most five are listed.
QString stackLabel(const std::vector<std::string>& names) {
    QStringList firstFive;
    for (std::size_t i = 0; i < names.size() && i < 5; ++i) firstFive << qs(shortName(names[i]));
    return QString::number(static_cast<qulonglong>(names.size())) + " rivals: " + firstFive.join(", ");
}

QString avatarLetter(const std::string& name) {
    const QString shortened = qs(shortName(name));
    if (shortened.isEmpty()) return {};
    // The first character, a surrogate pair kept whole.
    const int length = shortened.at(0).isHighSurrogate() && shortened.size() > 1 ? 2 : 1;
    return shortened.left(length).toUpper();
}

QString emptyTitle(std::int64_t rivals) {
    if (rivals < 1) return "No rivals watched yet";
    return "Watching " + QString::number(rivals) + (rivals == 1 ? " rival" : " rivals");
}

QString emptyExplanation(std::int64_t rivals) {
    if (rivals < 1) return "Find the apps that rank next to this one on its keywords, and their changes appear here.";
    return "Changes to their name, subtitle, icon, screenshots and price appear here.";
}

QString comparisonText(const QDate& today) {
    QDate next = today.addDays(1);
    // Adding a day can leave the range of valid dates; today's date is then used instead.
    if (!next.isValid()) next = today;
    return "First comparison tomorrow, " + QLocale().toString(next, "MMM d");
}

// Places the radar in the largest centred square. Angle 0 points up and grows clockwise: the 90
// degrees subtracted turn the rightward zero upward, and y runs down. In a square of 100 the line
// runs from 21 to 50 from the centre. Both dots lie in fixed directions, upper right and lower
// left, and the trail starts 70 degrees behind the line.
RadarFrame radarFrame(const QRectF& rect, double angle) {
    RadarFrame frame;
    const double d = std::min(rect.width(), rect.height());
    const double r = d / 2;
    frame.centre = rect.center();
    frame.square = QRectF(frame.centre.x() - r, frame.centre.y() - r, d, d);
    const double phi = (angle - 90) * M_PI / 180;
    const QPointF direction(std::cos(phi), std::sin(phi));
    frame.lineFrom = frame.centre + 0.21 * d * direction;
    frame.lineTo = frame.centre + r * direction;
    frame.dotLarge = frame.centre + 0.72 * r * QPointF(0.882947592858927, -0.4694715627858908);
    frame.dotSmall = frame.centre + 0.66 * r * QPointF(-0.9510565162951535, 0.3090169943749475);
    frame.trailStart = angle - 90 - 70;
    return frame;
}

}  // namespace WatchRules

namespace WatchRules {

// Splits a line into cells from left to right. Number, trend and stars are fixed; app and gain
// have minimums of 120 and 150 and share spare width equally. At 700 the flexible part is 360, so
// each gains 45, giving 165 and 195. Without spare width they stay at their minimums.
LineColumns lineColumns(double width, double height, bool compact) {
    LineColumns columns;
    columns.trendShown = !compact;
    const double spacing = 14, padding = 14;
    const double fixed = 24 + 112 + (compact ? 0 : 120);
    const double gaps = spacing * (compact ? 3 : 4);
    const double flexible = width - 2 * padding - fixed - gaps;
    const double extra = std::max(0.0, flexible - (120 + 150)) / 2;
    double x = padding;
    // Each call moves x past the cell and its gap, so the order of the calls below is the order of
    // the columns. Compact skips the trend call, and the later cells move left.
    auto take = [&](double w) {
        QRectF cell(x, 0, w, height);
        x += w + spacing;
        return cell;
    };
    columns.number = take(24);
    columns.app = take(120 + extra);
    if (!compact) columns.trend = take(120);
    columns.gain = take(150 + extra);
    columns.stars = take(112);
    return columns;
}

}  // namespace WatchRules
