#pragma once
// The rules of the country menu over the countries feed's rows: matching a
// search, the first ten shown, the keyboard cursor, and each row's bar, ring
// and tooltips. The rows keep the feed's order; nothing here sorts.

#include <optional>
#include <string>
#include <vector>

#include "feeds/CountryRecords.h"

// The menu's content for one search text and cursor.
struct CountryListing {
    std::size_t total = 0;             // all rows of the feed
    std::vector<CountryRow> filtered;  // the rows that match, in feed order
    std::vector<CountryRow> shown;     // the first 10 of them
    double kwMax = 1;                  // most keywords over all rows, at least 1
    int cursor = 0;                    // clamped to the shown rows, 0 when none

    // "<n> more, keep typing", or empty when every match is shown.
    std::string moreLine() const;
    // "No countries tracked yet" / "No country matches", or empty when rows are shown.
    std::string emptyText() const;
    // The cursor after the down and up arrows: no wrap.
    int down() const;
    int up() const;
    // The code Return picks: the row under the cursor, none when nothing is shown.
    std::optional<std::string> picked() const;
};

// What one country row draws.
struct CountryRowFacts {
    std::string name;
    double barWidth = 0;      // of a 40-point track
    double ringFraction = 0;  // top 10 ÷ keywords
    std::string tooltip;      // of the row
    std::string ringTooltip;  // of the ring
};

namespace CountryMenuModel {

// The search text lower-cased and trimmed of spaces and tabs.
std::string query(const std::string& text);
CountryListing list(const std::vector<CountryRow>& rows, const std::string& text, int cursor);
// Where the cursor starts: the current country's position among all rows,
// at most 9 (the last shown row); 0 when the country is not listed.
int openingCursor(const std::vector<CountryRow>& rows, const std::string& cc);
CountryRowFacts row(const CountryRow& row, double kwMax);

}  // namespace CountryMenuModel
