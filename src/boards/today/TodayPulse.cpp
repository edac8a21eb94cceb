/*
 * Sums the week's ads money over the apps and turns the totals into widths and sentences for the
 * pulse. PulseTotals::of makes one pass to collect spending and joined apps, then derives the
 * return, the floor flag and the best app from them. The Pulse functions work on those totals and
 * keep nothing between calls.
 */
#include "boards/today/TodayPulse.h"

#include <algorithm>

#include <QLocale>

#include "ui/kit/MoneyText.h"

PulseTotals PulseTotals::of(const std::vector<TodayApp>& apps) {
    PulseTotals t;
    bool incomplete = false;
    for (const TodayApp& app : apps) {
        // An app without positive spend is left out entirely, so its revenue does not count
        // either.
        if (!app.spend || !(*app.spend > 0)) continue;
        t.spending.push_back(app);
        t.totalSpend += *app.spend;
        if (app.revComplete == false) incomplete = true;
        if (!app.rev) continue;
        t.joined.push_back(app);
        t.joinedRevenue += *app.rev;
    }
    t.missingJoins = std::int64_t(t.spending.size() - t.joined.size());
    t.floor = t.missingJoins > 0 || incomplete;
    // The divisor includes the spend of apps without revenue. Spends of 120, 64 and 210 with
    // revenues of 140, 31 and none give 171 / 394, about 0.43, with one missing join.
    if (t.totalSpend > 0 && !t.joined.empty()) t.roas = t.joinedRevenue / t.totalSpend;
    // The strict comparison keeps the earlier app on a tie.
    for (const TodayApp& app : t.joined)
        if (!t.best || Pulse::ownReturn(app) > Pulse::ownReturn(*t.best)) t.best = app;
    return t;
}

double PulseTotals::stackTotal() const { return std::max(totalSpend, joinedRevenue); }

namespace Pulse {

double ownReturn(const TodayApp& app) {
    if (!app.spend || !(*app.spend > 0) || !app.rev) return 0;
    return *app.rev / *app.spend;
}

std::vector<TodayApp> stackOrder(std::vector<TodayApp> apps) {
    std::stable_sort(apps.begin(), apps.end(),
                     [](const TodayApp& a, const TodayApp& b) { return a.spend.value_or(0) > b.spend.value_or(0); });
    return apps;
}

// In a stack 300 wide, a spend of 64 out of 394 gives 48.7 less 1, about 47.7. Tiny or missing
// spends still get 2.
double segmentWidth(double width, std::optional<double> spend, double total) {
    return std::max(width * spend.value_or(0) / std::max(total, 0.01) - 1, 2.0);
}

// Uses the same total as the spend stack, so both bars share one scale: 171 of 394 at width 300 is
// about 130.
double revenueWidth(double width, const PulseTotals& totals) {
    return std::max(width * totals.joinedRevenue / std::max(0.01, totals.stackTotal()), 2.0);
}

QString segmentHelp(const TodayApp& app) {
    return QString::fromStdString(app.name) + ": " + money(app.spend, false) + " out · " + money(app.rev, false) +
           " in";
}

QString moneyHelp(const PulseTotals& totals, bool unknown) {
    if (unknown) return "Apple Ads, last 7 days: unknown until the today feed loads";
    QString help = "Apple Ads, last 7 days, all apps: spend vs RevenueCat proceeds of Apple Ads users";
    // The checks run from least to most known: no spend, no revenue at all, then partial revenue.
    if (totals.spending.empty()) return help;
    if (totals.joined.empty()) return help + ". Revenue is unknown: no app has a revenue join yet";
    if (totals.floor)
        return help + ". Revenue is a floor: " + QString::number(totals.missingJoins) +
               " app(s) have no revenue join, or a join is incomplete";
    return help;
}

QString bestMissingText(const PulseTotals& totals, bool unknown) {
    if (unknown) return "Waiting for the today feed";
    if (totals.spending.empty()) return "No Apple Ads spend this week";
    return "Needs a revenue join";
}

QString bestLine(const TodayApp& app) { return money(app.spend, false) + " → " + money(app.rev, false); }

QString countText(std::optional<std::int64_t> count) {
    if (!count) return QStringLiteral("–");
    return QLocale().toString(qlonglong(*count));
}

bool countStandsOut(std::optional<std::int64_t> count) { return count && *count > 0; }

}  // namespace Pulse
