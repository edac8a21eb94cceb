#pragma once
// What the Apple Ads board derives from one ads reply: totals that fall back
// to the countries' sums, returns, the share rows, the chosen country, the
// flagged keywords and every text and help line the board shows. The board
// keeps the reply's order everywhere and only adds, divides and compares.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "feeds/DecisionRecords.h"

namespace AdsFigures {

// The share rows show at most this many countries; the rest is a remainder.
inline constexpr std::size_t kShareCountries = 13;

const std::vector<AdsCountry>& countries(const AdsBoardFeed& feed);
// The reply's totals, else the sums of its countries.
double totalSpend(const AdsBoardFeed& feed);
std::int64_t totalInstalls(const AdsBoardFeed& feed);

// Revenue ÷ spend when there is revenue and the spend is above 0.
std::optional<double> ratio(std::optional<double> rev, double spend);
std::optional<double> boardReturn(const AdsBoardFeed& feed);
// The revenue is only a lower bound.
bool floor(const AdsBoardFeed& feed);

// The user's choice, else the first country, else "us".
std::string selectedCountry(const AdsBoardFeed& feed, const std::optional<std::string>& chosen);
// The user's choice, else the first country, else none.
std::optional<std::string> highlightedCountry(const AdsBoardFeed& feed, const std::optional<std::string>& chosen);
// The keyword rows of a country; empty when the reply has none for it.
const std::vector<AdsKeyword>& keywordRows(const AdsBoardFeed& feed, const std::string& cc);

// "Jun 18" for a full date read as a calendar day (no time-zone shift);
// other texts unchanged, none empty.
QString shortDay(const std::optional<std::string>& text);
QString windowText(const AdsBoardFeed& feed);

// The English name of a country code, else the upper-cased code.
QString countryName(const std::string& cc);

// The hero: its two bar lines and its help.
struct HeroLine {
    QString label, value;
    double fraction = 0;
};
struct Hero {
    HeroLine out, in;
    std::optional<double> roas;
    QString campaigns;
    QString help;
};
Hero hero(const AdsBoardFeed& feed);

// The installs tile.
struct InstallsTile {
    QString installs;
    QString perInstall;
    std::optional<QString> paying, payingHelp;
    QString help;
};
InstallsTile installsTile(const AdsBoardFeed& feed);

struct Share {
    std::string cc;
    double share = 0;
    std::optional<double> roas;
    bool flagged = false;  // wide enough for a flag under it
    QString help;
};
struct ShareRow {
    std::vector<Share> shares;
    double remainder = 0;
};
ShareRow spendShares(const AdsBoardFeed& feed);
ShareRow installShares(const AdsBoardFeed& feed);

// Country rows: the name bar against the first country's spend.
double largestSpend(const AdsBoardFeed& feed);
double nameBarFraction(const AdsCountry& country, double largest);
QString countryTip(const AdsCountry& country);

// Paid for although the app ranks top 10, and not earning it back.
bool flagged(const AdsKeyword& keyword);
QString kwTip(const AdsKeyword& keyword);

// Spend against revenue as two bar lines.
struct OutIn {
    double spendFraction = 0, revFraction = 0;
    std::optional<double> roas;
    QString spendText, revText;
};
OutIn outIn(double spend, std::optional<double> rev);

// The organic rank on a track of ranks 1 to 20.
struct Organic {
    std::optional<double> dotX;  // none past rank 20 or without a rank
    bool top10 = false;
    QString text, help;
};
inline constexpr double kTrackWidth = 62, kTrackHeight = 14;
double trackX(std::int64_t rank);
Organic organic(std::optional<std::int64_t> rank, bool tracked);

// A bar's fill width in an area: nothing at or below 0, otherwise at least
// `minimum`, the whole area from 1 up when `fullFromOne`.
double fillWidth(double fraction, double area, double minimum, bool fullFromOne);

}  // namespace AdsFigures
