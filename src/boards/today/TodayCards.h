#pragma once
// What the Today cards derive from one record: the rank move of an event and
// its slope chart's geometry, the bars of an ads event, an app card's ring,
// in/out split, return and lanes, and every card's hover help.

#include <cstdint>
#include <optional>
#include <string>

#include <QString>

#include "feeds/TodayRecords.h"

// The direction of a change, as the delta labels colour it.
enum class RankMove { up, down, flat, unknown };

namespace EventCards {

bool isAds(const TodayEvent& e);
// From the rank seven days ago to the rank now; a smaller rank is better.
RankMove move(const TodayEvent& e);

// The slope chart: y(r) = 5 + (min(r, 20) − 1) / 19 × 30, none counts as 20.
double slopeY(std::optional<std::int64_t> rank);
// Off the chart (drawn with a chevron): no rank, or beyond 20.
bool offChart(std::optional<std::int64_t> rank);
constexpr double kSlopeHeight = 44;

// The largest of spend, revenue and 0.01.
double scale(const TodayEvent& e);
std::optional<double> spendFraction(const TodayEvent& e);
std::optional<double> revenueFraction(const TodayEvent& e);
// A bar in an area `width` wide: (width − 40) × fraction, at least 4.
double barLength(double width, double fraction);
// The popularity bar's share of the card's width, 0 to 1.
double popFraction(std::int64_t pop);

// "#12", or "–".
QString rankText(std::optional<std::int64_t> rank);
QString tip(const TodayEvent& e);

}  // namespace EventCards

namespace AppCards {

// Top-10 keywords over tracked ones; 0 with none tracked.
double coverage(const TodayApp& a);
std::optional<double> roas(const TodayApp& a);
bool floor(const TodayApp& a);
double spendAmount(const TodayApp& a);
double scale(const TodayApp& a);
// The green share of the in/out bar, 0 when nothing moved.
double enteredShare(const TodayApp& a);
// A lane of `width`: width × fraction, at least 3.
double laneLength(double width, double fraction);

QString ratingsText(const TodayApp& a);
// "+5" when the week brought ratings, else none.
std::optional<QString> newRatingsText(const TodayApp& a);
QString adsHelp(const TodayApp& a);
QString help(const TodayApp& a);

}  // namespace AppCards
