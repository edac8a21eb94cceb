#pragma once
// The all-countries board's rules: which rows show in which order, the tile
// totals, and the texts of the footer, the title's day and a row's tooltip.
// Pure functions of the countries reply, shared by the model and the widgets.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "feeds/CountryRecords.h"

namespace AllCountries {

// The sortable columns; the raw value is what the sort state holds.
enum class Col { name, keywords, top10, week, ratings, spend, installs, roas };
std::string raw(Col col);
// Unknown text counts as keywords, the first order.
Col colFrom(const std::string& raw);

// A search text as the country searches compare it: trimmed, lower-cased.
std::string needle(const std::string& query);

// The shown rows: searched (trimmed, lower-cased query equal to the code or
// inside the English name) and sorted by `sort`, with ties by keywords.
std::vector<CountryRow> rows(const CountriesFeed& feed, const std::string& query, const std::string& sort, bool asc);

// A click on a column head: flips the active one, else sorts the new column
// A to Z for the country and largest first for the numbers.
void clickHead(std::string& sort, bool& asc, Col col);

struct Totals {
    std::int64_t keywords = 0;
    std::int64_t top10 = 0;
    std::int64_t entered = 0;
    std::int64_t left = 0;
    std::int64_t countries = 0;
    double share() const { return keywords > 0 ? double(top10) / double(keywords) : 0.0; }
    // The ring's label figure, halves away from zero.
    std::int64_t percent() const;
};
Totals totals(const CountriesFeed& feed);

// A country's English name from its code.
QString nameOf(const std::string& code);
// A count grouped in the user's locale.
QString grouped(std::int64_t value);

// "1 country", "5 countries", "2 of 5 countries".
QString footerCount(std::size_t shown, std::size_t total);
// "keywords in 3 countries".
QString keywordsIn(std::int64_t countries);
// The rank day as "Mar 5" in the user's locale; "–" for none; unreadable text as is.
QString day(const std::optional<std::string>& rankDay);
// The row's one-sentence summary.
QString tip(const CountryRow& row);

// Scales of the bars, over every row of the feed; at least 1.
std::int64_t kwMax(const CountriesFeed& feed);
std::int64_t mvMax(const CountriesFeed& feed);

// The narrow row's second line: the texts it can show instead of the moves.
enum class Movement { noRankWeekAgo, moves, none };
Movement movement(const CountryRow& row);
// The line for the long (`week` true) or short form; empty for `moves`.
QString subtitle(Movement movement, bool week);

// The table's columns: x and width of country, keywords, top 10, week and
// ratings in a table `width` wide. The week column is there only on a board
// of at least 1000 points. Each column has a least width; what the table has
// beyond their sum goes to every column in proportion, so a wide table is
// filled instead of ending in empty space.
struct Columns {
    bool wide = true;
    double x[5] = {};
    double w[5] = {};
    bool has(int i) const { return i != 3 || wide; }
};
Columns columns(double width, double boardWidth);

// The filled width of a capsule bar: 0 for no share, else at least 3 points.
double trackFill(double fraction, double width);

// The rows of `count`, each `rowHeight` tall from the top, that reach into
// the band from `top` to `bottom`: the first index and one past the last.
std::pair<std::size_t, std::size_t> rowSpan(double top, double bottom, double rowHeight, std::size_t count);

}  // namespace AllCountries
