#pragma once
// The Watch board's pure rules: the rivals' colour slots, the tile and table
// texts, the bar and trend geometry, the rival stack's overflow, the empty
// state's words and the radar's still frame. QtCore only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "feeds/RatingRecords.h"

// The colour scheme of the rivals: ten palette slots handed out in row order.
namespace Tint {
constexpr int kPaletteSize = 10;
// The palette slot of every rival app id; the app's own rows take none, and a
// row listed again keeps its first slot.
std::map<std::string, int> map(const std::vector<WatchRow>& rows);
}  // namespace Tint

namespace WatchRules {

// The report's period, 30 when it names none.
std::int64_t periodDays(const WatchFeed& feed);
// The report's rival count, else the number of icons at hand.
std::int64_t rivalCount(const WatchFeed& feed, std::size_t avatars);
// The English name of a code, else the upper-case code.
QString countryName(const std::string& cc);
QString flagText(const std::string& cc);

struct RivalsTile {
    QString title;   // "3 rivals"
    QString place;   // a country name or "<n> countries"
    QString help;
    std::string shownCountry;
    std::int64_t countryCount = 0;
};
RivalsTile rivalsTile(const WatchFeed& feed, const std::string& cc, std::size_t avatars);

// Tiles per row: all in one when wide, else pairs in order.
std::vector<int> tileRows(int tiles, bool wide);

QString nameWithFlag(const WatchRow& row);
QString fastestHelp(const WatchRow& row, std::int64_t days);
QString oursHelp(std::int64_t days, const std::string& cc);
// First and last rating count, "0 → 0" without points.
QString oursRange(const WatchRow& row);
// The top rival's gain ÷ ours below 1: we gained more.
bool weLead(double gap);
// "×3", or "We lead" when we do.
QString gapText(double gap);
QString gapTitle(const std::string& cc);
QString gapHelp(const WatchFeed& feed, const std::string& cc);

// The gain that fills a bar: the largest of ours and the rows', at least 2, else 1.
std::int64_t largestGain(const WatchFeed& feed);
// max(3, gain × (width − 100) ÷ maxGain).
double gainBarLength(std::int64_t gain, std::int64_t maxGain, double width);
// "+1,234"; a fall reads "−5".
QString gainText(std::int64_t gain);
// "+12%", "−3%", or empty without a growth.
QString pctText(const std::optional<std::int64_t>& pct);
// Every point with grouping, joined with " → ".
QString trendHelp(const std::vector<std::int64_t>& points);
// Where each point lies in a `size` rectangle with a 4-point margin.
std::vector<QPointF> trendPoints(const std::vector<std::int64_t>& points, const QSizeF& size);
// A line shows stars only with an average and at least one rating.
bool showsStars(const WatchRow& row);
QString starsText(double avg);

QString headerTrend(std::int64_t days);
// The legend's texts after "Ours", longest arrangement first.
QStringList legendTexts(std::int64_t days);

struct Overflow {
    int shown = 0;
    QString chip;  // empty when every avatar shows
};
Overflow overflow(std::size_t avatars, int limit);
// "<n> rivals: " and the short names of the first five.
QString stackLabel(const std::vector<std::string>& names);
// The letter of a rival without an icon.
QString avatarLetter(const std::string& name);

QString emptyTitle(std::int64_t rivals);
QString emptyExplanation(std::int64_t rivals);
// "First comparison tomorrow, " and the day after `today`.
QString comparisonText(const QDate& today);

// One still frame of the radar in `rect` for an angle in degrees (0 up, clockwise).
struct RadarFrame {
    QRectF square;       // d × d, centred
    QPointF centre;
    QPointF lineFrom, lineTo;
    QPointF dotLarge, dotSmall;
    double trailStart = 0;  // degrees clockwise from the right where the trail begins
};
RadarFrame radarFrame(const QRectF& rect, double angle);
constexpr double kStillAngle = 38;

}  // namespace WatchRules

namespace WatchRules {

// The columns of a table line and of the header, 14 points apart inside 14
// points of padding: number 24, app at least 120, trend 120 (none when
// compact), gain at least 150, stars 112; app and gain share what is left.
struct LineColumns {
    QRectF number, app, trend, gain, stars;
    bool trendShown = true;
};
LineColumns lineColumns(double width, double height, bool compact);

}  // namespace WatchRules
