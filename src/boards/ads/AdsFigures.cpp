/*
 * Turns one ads reply into the numbers, texts and bar fractions that the board's widgets paint.
 * The functions keep no state between calls, so a widget can ask again on each repaint and in any
 * order. The hero, the installs tile and the share rows all divide by or into the two totals, so a
 * change to those totals reaches all of them. Missing revenue stays an empty optional through the
 * ratios, so "unknown" and "zero" remain different on screen. Country and keyword lists are
 * returned as references into the feed or to a static empty list, so the feed must outlive them.
 */
#include "boards/ads/AdsFigures.h"

#include <algorithm>
#include <cmath>

#include <QDate>
#include <QLocale>

#include "base/Countries.h"
#include "ui/kit/MoneyText.h"

namespace AdsFigures {
namespace {

QString plain(std::int64_t count) { return QString::number(count); }

QString grouped(std::int64_t count) { return QLocale().toString(static_cast<qlonglong>(count)); }

QString twoDecimals(double amount) { return money(amount, true); }

QString revOrNotJoined(const std::optional<double>& rev) { return rev ? money(rev, true) : QStringLiteral("not joined"); }

// Both share rows come through here with their own denominator, which the callers keep above 0.
// Countries past the thirteenth stay out of the sum and so end up in the remainder.
ShareRow shareRow(const AdsBoardFeed& feed, double denominator, double (*of)(const AdsCountry&)) {
    const auto& all = countries(feed);
    ShareRow row;
    double sum = 0;
    const std::size_t n = std::min(all.size(), kShareCountries);
    for (std::size_t i = 0; i < n; ++i) {
        const AdsCountry& country = all[i];
        Share share;
        share.cc = country.cc;
        share.share = of(country) / denominator;
        share.roas = ratio(country.rev, country.spend);
        // The test uses the exact share while the help rounds it: 0.056 reads "6%" and still gets
        // no flag.
        share.flagged = share.share >= 0.06;
        share.help = countryName(country.cc) + " · " + QString::number(std::round(share.share * 100), 'f', 0) + "%";
        sum += share.share;
        row.shares.push_back(std::move(share));
    }
    // The reply's own total can be smaller than the sum of its countries: shares of 0.7 and 0.5
    // would leave -0.2, held at 0 here.
    row.remainder = std::max(0.0, 1 - sum);
    return row;
}

}  // namespace

const std::vector<AdsCountry>& countries(const AdsBoardFeed& feed) {
    static const std::vector<AdsCountry> none;
    return feed.countries ? *feed.countries : none;
}

double totalSpend(const AdsBoardFeed& feed) {
    if (feed.spend) return *feed.spend;
    double sum = 0;
    for (const AdsCountry& country : countries(feed)) sum += country.spend;
    return sum;
}

std::int64_t totalInstalls(const AdsBoardFeed& feed) {
    if (feed.installs) return *feed.installs;
    std::int64_t sum = 0;
    for (const AdsCountry& country : countries(feed)) sum += country.installs;
    return sum;
}

std::optional<double> ratio(std::optional<double> rev, double spend) {
    // Written as !(spend > 0) so that a NaN spend also gives none. Revenue 0 on a spend of 10 is a
    // real ratio of 0, not none.
    if (!rev || !(spend > 0)) return std::nullopt;
    return *rev / spend;
}

std::optional<double> boardReturn(const AdsBoardFeed& feed) { return ratio(feed.rev, totalSpend(feed)); }

// An absent revComplete does not make a lower bound; it has to be there and false.
bool floor(const AdsBoardFeed& feed) { return feed.revComplete && !*feed.revComplete; }

std::string selectedCountry(const AdsBoardFeed& feed, const std::optional<std::string>& chosen) {
    return highlightedCountry(feed, chosen).value_or("us");
}

std::optional<std::string> highlightedCountry(const AdsBoardFeed& feed, const std::optional<std::string>& chosen) {
    if (chosen) return chosen;
    if (countries(feed).empty()) return std::nullopt;
    return countries(feed).front().cc;
}

const std::vector<AdsKeyword>& keywordRows(const AdsBoardFeed& feed, const std::string& cc) {
    static const std::vector<AdsKeyword> none;
    if (!feed.keywords) return none;
    auto it = feed.keywords->find(cc);
    // Both arms are const vectors, so the reference goes to the feed's list or the static one and
    // no temporary is made.
    return it == feed.keywords->end() ? none : it->second;
}

QString shortDay(const std::optional<std::string>& text) {
    if (!text) return {};
    const QString raw = QString::fromStdString(*text);
    // A calendar day, never an instant: the label names the day the producer wrote.
    const QDate date = QDate::fromString(raw, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return raw;
    const QLocale locale;
    return locale.monthName(date.month(), QLocale::ShortFormat) + " " + locale.toString(date.day());
}

// No window gives an empty text, a window without days a bare dash, and a single day stands at
// both ends.
QString windowText(const AdsBoardFeed& feed) {
    if (!feed.window) return {};
    const auto& days = *feed.window;
    if (days.empty()) return " – ";
    return shortDay(days.front()) + " – " + shortDay(days.back());
}

QString countryName(const std::string& cc) { return QString::fromStdString(Countries::name(cc)); }

Hero hero(const AdsBoardFeed& feed) {
    const double spend = totalSpend(feed);
    // One scale keeps the two lines comparable: spend 50 and revenue 200 give fractions 0.25 and
    // 1. The 0.01 avoids a division by 0 when both are 0.
    const double scale = std::max({spend, feed.rev.value_or(0), 0.01});
    const bool atLeast = floor(feed);
    Hero hero;
    hero.roas = boardReturn(feed);
    hero.out = {"$ out", twoDecimals(spend), spend / scale};
    hero.in = {"$ in", feed.rev ? (atLeast ? "≥ " : "") + money(feed.rev, true) : QStringLiteral("held"),
               feed.rev ? *feed.rev / scale : 0};
    hero.campaigns = plain(feed.campaigns.value_or(0)) + " campaigns";
    hero.help = "Revenue is RevenueCat proceeds from Apple Ads users, " + windowText(feed) +
                ", so it is only the first week of value. "
                "Bid and pause changes made today are not in these numbers yet. ROAS = revenue ÷ spend.";
    if (atLeast) hero.help += " RevenueCat could not prove the total complete; treat it as at least this much.";
    if (feed.revNote) hero.help += " " + QString::fromStdString(*feed.revNote);
    return hero;
}

InstallsTile installsTile(const AdsBoardFeed& feed) {
    const double spend = totalSpend(feed);
    const std::int64_t installs = totalInstalls(feed);
    InstallsTile tile;
    tile.installs = grouped(installs);
    tile.perInstall = installs >= 1 ? twoDecimals(spend / double(installs)) + " / install" : QStringLiteral("–");
    // Zero paying customers leave both fields empty, which hides the text and keeps the division
    // below defined.
    if (feed.paying && *feed.paying >= 1) {
        tile.paying = plain(*feed.paying) + " paying";
        tile.payingHelp = "RevenueCat paying customers from Apple Ads campaigns, same 7 days · " +
                          twoDecimals(spend / double(*feed.paying)) + " per payer";
    }
    tile.help = "Installs from ad taps · cost per install = spend ÷ installs";
    return tile;
}

ShareRow spendShares(const AdsBoardFeed& feed) {
    return shareRow(feed, std::max(totalSpend(feed), 0.01), [](const AdsCountry& c) { return c.spend; });
}

ShareRow installShares(const AdsBoardFeed& feed) {
    return shareRow(feed, std::max(double(totalInstalls(feed)), 1.0),
                    [](const AdsCountry& c) { return double(c.installs); });
}

// Takes the first country's spend without searching for a maximum.
double largestSpend(const AdsBoardFeed& feed) {
    return countries(feed).empty() ? 1.0 : countries(feed).front().spend;
}

double nameBarFraction(const AdsCountry& country, double largest) {
    const double fraction = country.spend / largest;
    // With a largest spend of 0, 0 / 0 is NaN, which std::clamp would pass through, so it is
    // tested first; 5 / 0 is infinite and clamps to 1.
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

QString countryTip(const AdsCountry& country) {
    QString tip = countryName(country.cc) + " · spend " + twoDecimals(country.spend) + " · revenue " +
                  revOrNotJoined(country.rev) + " · " + plain(country.installs) + " installs";
    if (country.paying) tip += " · " + plain(*country.paying) + " paying";
    return tip + " · click to see its keywords";
}

bool flagged(const AdsKeyword& keyword) {
    if (!keyword.rank || *keyword.rank > 10) return false;
    const auto r = ratio(keyword.rev, keyword.spend);
    // Revenue that was not joined leaves no ratio and counts as not earned back; a return of
    // exactly 1 counts as earned back.
    return !r || *r < 1;
}

QString kwTip(const AdsKeyword& keyword) {
    QString tip = QString::fromStdString(keyword.term) + " · spend " + twoDecimals(keyword.spend) + " · revenue " +
                  revOrNotJoined(keyword.rev) + " · " + plain(keyword.installs) + " installs";
    if (keyword.bid) tip += " · bid " + money(keyword.bid, true);
    tip += " · organic ";
    if (keyword.rank) tip += "#" + plain(*keyword.rank);
    else tip += keyword.rankDay ? "not ranked" : "not tracked";
    return tip;
}

OutIn outIn(double spend, std::optional<double> rev) {
    // Missing revenue falls back to the spend, so it cannot stretch the scale. Spend 20 with
    // revenue 5 gives fractions 1 and 0.25.
    const double scale = std::max({spend, rev.value_or(spend), 0.01});
    OutIn lines;
    lines.spendFraction = spend / scale;
    lines.revFraction = rev ? *rev / scale : 0;
    lines.roas = ratio(rev, spend);
    lines.spendText = money(spend, false);
    lines.revText = money(rev, false);
    return lines;
}

// Ranks 1 to 20 spread evenly from 3 to 59, so rank 10 lands at about 29.5; later ranks are held
// at 59.
double trackX(std::int64_t rank) { return double(std::min<std::int64_t>(rank, 20) - 1) / 19.0 * 56.0 + 3.0; }

Organic organic(std::optional<std::int64_t> rank, bool tracked) {
    Organic track;
    track.top10 = rank && *rank <= 10;
    if (rank && *rank <= 20) track.dotX = trackX(*rank);
    if (rank) {
        track.text = "#" + plain(*rank);
        track.help = "Organic rank";
    } else if (tracked) {
        track.text = "—";
        track.help = "Not in the top results";
    } else {
        track.text = "?";
        track.help = "Not tracked in this country";
    }
    return track;
}

double fillWidth(double fraction, double area, double minimum, bool fullFromOne) {
    // NaN ends here too. Below, 0.01 of an area of 100 is 1 and is raised to the minimum, so a
    // tiny amount stays visible.
    if (!(fraction > 0)) return 0;
    if (fullFromOne && fraction >= 1) return std::max(area, minimum);
    return std::max(fraction * area, minimum);
}

}  // namespace AdsFigures
