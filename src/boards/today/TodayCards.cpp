/*
 * Turns one event or app record into what a card draws: directions, chart positions, bar fractions
 * and hover texts. The functions hold no state and read nothing but their arguments and the
 * locale. Amounts pass through two steps: a fraction of the record's own scale, then a length in
 * the card's width with a lower bound. Missing values stay distinct from zero where the card has
 * to say so.
 */
#include "boards/today/TodayCards.h"

#include <algorithm>

#include <QLocale>

#include "base/Countries.h"
#include "ui/kit/MoneyText.h"

namespace EventCards {

bool isAds(const TodayEvent& e) { return e.kind == "ads"; }

// No rank counts as worse than any number, so none to 9 is up and 8 to none is down. Between two
// ranks the smaller is better: 14 to 6 is up, 8 to 39 is down.
RankMove move(const TodayEvent& e) {
    if (!e.from && !e.to) return RankMove::unknown;
    if (!e.from) return RankMove::up;
    if (!e.to) return RankMove::down;
    if (*e.to == *e.from) return RankMove::flat;
    return *e.to > *e.from ? RankMove::down : RankMove::up;
}

// Rank 1 lies at 5, rank 6 at about 12.9, and rank 20, a worse rank or none at 35.
double slopeY(std::optional<std::int64_t> rank) {
    double r = double(std::min<std::int64_t>(rank.value_or(20), 20));
    return 5 + (r - 1) / 19 * 30;
}

bool offChart(std::optional<std::int64_t> rank) { return !rank || *rank > 20; }

// The larger amount gets fraction 1, and the 0.01 keeps the divisions below from dividing by zero.
// Spend 42.1 against revenue 61.5 gives a spend fraction of about 0.68.
double scale(const TodayEvent& e) { return std::max({e.spend.value_or(0), e.rev.value_or(0), 0.01}); }

std::optional<double> spendFraction(const TodayEvent& e) {
    if (!e.spend) return std::nullopt;
    return *e.spend / scale(e);
}

std::optional<double> revenueFraction(const TodayEvent& e) {
    if (!e.rev) return std::nullopt;
    return *e.rev / scale(e);
}

// At width 240 a fraction of 0.5 gives 100, while a fraction of 0 still gives 4.
double barLength(double width, double fraction) { return std::max((width - 40) * fraction, 4.0); }

double popFraction(std::int64_t pop) { return double(std::clamp<std::int64_t>(pop, 0, 100)) / 100; }

QString rankText(std::optional<std::int64_t> rank) {
    return rank ? "#" + QString::number(*rank) : QStringLiteral("–");
}

QString tip(const TodayEvent& e) {
    QString head = QString::fromStdString(e.app) + " · " + QString::fromStdString(e.term);
    if (isAds(e)) {
        // No rank reads "not ranked" when the term is tracked, and "not tracked" when the flag is
        // false or missing.
        QString organic = e.rank ? "#" + QString::number(*e.rank)
                                 : (e.rankTracked.value_or(false) ? QStringLiteral("not ranked") : QStringLiteral("not tracked"));
        return head + " · 7 days: spend " + money(e.spend, true) + ", revenue " + money(e.rev, true) + " · organic " +
               organic + " · click to open the app";
    }
    auto part = [](std::optional<std::int64_t> rank) {
        return rank ? "#" + QString::number(*rank) : QStringLiteral("unranked");
    };
    QString pop = e.pop ? QLocale().toString(qlonglong(*e.pop)) : QStringLiteral("–");
    return head + " · rank " + part(e.from) + " → " + part(e.to) + " in 7 days · popularity " + pop +
           " · click to open the app";
}

}  // namespace EventCards

namespace AppCards {

double coverage(const TodayApp& a) { return a.tracked < 1 ? 0 : double(a.top10) / double(a.tracked); }

std::optional<double> roas(const TodayApp& a) {
    // Without a positive spend there is no ratio, which also keeps the division from meeting zero.
    if (!a.rev || !a.spend || !(*a.spend > 0)) return std::nullopt;
    return *a.rev / *a.spend;
}

bool floor(const TodayApp& a) { return a.revComplete == false; }

double spendAmount(const TodayApp& a) { return a.spend.value_or(0); }

double scale(const TodayApp& a) { return std::max({spendAmount(a), a.rev.value_or(0), 0.01}); }

// With 3 entered and 9 left the share is 3 / 12 = 0.25; a missing count adds 0.
double enteredShare(const TodayApp& a) {
    double total = double(a.entered.value_or(0) + a.left.value_or(0));
    if (total < 1) return 0;
    return double(a.entered.value_or(0)) / total;
}

double laneLength(double width, double fraction) { return std::max(width * fraction, 3.0); }

QString ratingsText(const TodayApp& a) {
    // Missing stars hide the count as well; stars without a count read like "3.9 · –".
    if (!a.stars) return "no ratings yet";
    QString count = a.ratings ? QLocale().toString(qlonglong(*a.ratings)) : QStringLiteral("–");
    return QString::asprintf("%.1f", *a.stars) + " · " + count;
}

std::optional<QString> newRatingsText(const TodayApp& a) {
    if (!a.newRatings || *a.newRatings < 1) return std::nullopt;
    return "+" + QString::number(*a.newRatings);
}

QString adsHelp(const TodayApp& a) {
    if (!(spendAmount(a) > 0)) return "No Apple Ads spend in the last 7 days";
    // Missing revenue is worded as not joined rather than as zero, and a floor gets the "≥ " mark.
    QString revenue = !a.rev ? QStringLiteral("not joined") : (floor(a) ? "≥ " : "") + money(a.rev, true);
    return "Apple Ads, 7 days: spend " + money(a.spend, true) + " · revenue " + revenue;
}

QString help(const TodayApp& a) {
    QString country = QString::fromStdString(Countries::name(a.cc));
    QString text = QString::fromStdString(a.name) + " · " + country + " · " + QString::number(a.top10) + " of " +
                   QString::number(a.tracked) + " tracked keywords in the top 10 on " +
                   QString::fromStdString(a.rankDay.value_or("–"));
    if (a.since) text += " · in/out since " + QString::fromStdString(*a.since);
    return text + " · click to open the app";
}

}  // namespace AppCards
