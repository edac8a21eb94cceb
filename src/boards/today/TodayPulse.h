#pragma once
// The arithmetic of the Today pulse: the week's ads spend against joined
// revenue over all apps, whether that revenue is only a floor, the app with
// the best return, the order and widths of the spend stack, and the help
// texts. Recomputed from the feed's apps on every render.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "feeds/TodayRecords.h"

struct PulseTotals {
    std::vector<TodayApp> spending;  // spend above 0, feed order
    std::vector<TodayApp> joined;    // spending apps with revenue, feed order
    double totalSpend = 0;
    double joinedRevenue = 0;
    std::int64_t missingJoins = 0;
    bool floor = false;
    std::optional<double> roas;
    std::optional<TodayApp> best;  // first of the highest own return

    static PulseTotals of(const std::vector<TodayApp>& apps);
    // The spend stack's total: the greater of spend and joined revenue.
    double stackTotal() const;
};

namespace Pulse {

// An app's own return: revenue over spend, 0 without either.
double ownReturn(const TodayApp& app);
// Highest spend first; equal spends keep their order.
std::vector<TodayApp> stackOrder(std::vector<TodayApp> apps);
// One stack segment's width in a stack `width` wide.
double segmentWidth(double width, std::optional<double> spend, double total);
// The revenue bar's width under a stack `width` wide.
double revenueWidth(double width, const PulseTotals& totals);
QString segmentHelp(const TodayApp& app);

QString moneyHelp(const PulseTotals& totals, bool unknown);
// The line under "–" when there is no best app.
QString bestMissingText(const PulseTotals& totals, bool unknown);
// "spend → revenue" of the best app.
QString bestLine(const TodayApp& app);
// A counter's figure: "–" for none, else grouped digits.
QString countText(std::optional<std::int64_t> count);
// Whether a counter draws in its own colour.
bool countStandsOut(std::optional<std::int64_t> count);

}  // namespace Pulse
