/*
 * Turns a countries reply into what the board draws: searched and sorted rows, totals, bar scales,
 * column places and texts. The sort state travels as text, so rows() and clickHead() go through
 * colFrom() and raw() to reach a column. Nothing is kept between calls, and a reply without rows
 * counts as an empty list throughout.
 */
#include "boards/apps/CountriesRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDate>
#include <QLocale>

#include "base/Countries.h"

namespace AllCountries {
namespace {

constexpr std::pair<Col, const char*> kCols[] = {
    {Col::name, "name"},     {Col::keywords, "keywords"}, {Col::top10, "top10"},       {Col::week, "week"},
    {Col::ratings, "ratings"}, {Col::spend, "spend"},     {Col::installs, "installs"}, {Col::roas, "roas"}};

// The number a row sorts by. A missing top 10 or ratings count becomes -1, so it sorts below a
// real 0.
double key(const CountryRow& row, Col col) {
    switch (col) {
        case Col::keywords: return double(row.keywords);
        case Col::top10: return row.top10 ? double(*row.top10) : -1.0;
        case Col::week:
            // The week's net can be negative, so -1 would land among real values; minus infinity
            // stays below them all. With 3 in and 5 out the key is -2.
            if (!row.entered) return -std::numeric_limits<double>::infinity();
            return double(*row.entered - row.left.value_or(0));
        case Col::ratings: return row.ratings ? double(*row.ratings) : -1.0;
        default: return 0.0;  // no head sorts by the ads columns
    }
}

}  // namespace

Columns columns(double width, double boardWidth) {
    Columns c;
    c.wide = boardWidth >= 1000;
    const double spacing = c.wide ? 16 : 12;
    const double least[5] = {c.wide ? 200.0 : 190.0, c.wide ? 150.0 : 120.0, c.wide ? 170.0 : 112.0,
                             c.wide ? 150.0 : 0.0, c.wide ? 160.0 : 150.0};
    double sum = 0;
    int count = 0;
    for (int i = 0; i < 5; ++i) {
        if (!c.has(i)) continue;
        sum += least[i];
        ++count;
    }
    // What is left after the two margins of 14 and the gaps is shared in proportion to the least
    // widths. On a wide board a table of 1088 leaves 996 for a sum of 830, so the scale is 1.2:
    // the country column gets 240 and the keywords start at 270. The scale never drops below 1.
    const double scale = std::max(1.0, (width - 2 * 14 - spacing * (count - 1)) / sum);
    double x = 14;
    for (int i = 0; i < 5; ++i) {
        if (!c.has(i)) continue;
        c.x[i] = x;
        c.w[i] = least[i] * scale;
        x += c.w[i] + spacing;
    }
    // Too narrow for the least widths: the ratings take what is left, some of it at least.
    c.w[4] = std::max(60.0, width - 14 - c.x[4]);
    return c;
}

std::string raw(Col col) {
    for (const auto& [c, text] : kCols)
        if (c == col) return text;
    return "keywords";
}

Col colFrom(const std::string& raw) {
    for (const auto& [c, text] : kCols)
        if (raw == text) return c;
    return Col::keywords;
}

std::string needle(const std::string& query) {
    const auto first = query.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::string out = query.substr(first, query.find_last_not_of(" \t\r\n") - first + 1);
    // The character goes in as unsigned because tolower is undefined for negative values, which
    // bytes outside ASCII can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::vector<CountryRow> rows(const CountriesFeed& feed, const std::string& query, const std::string& sort, bool asc) {
    const std::string needle = AllCountries::needle(query);
    std::vector<CountryRow> out;
    for (const CountryRow& row : feed.rows.value_or(std::vector<CountryRow>{}))
        if (needle.empty() || Countries::matches(row.cc, needle)) out.push_back(row);
    const Col col = colFrom(sort);
    // Names are looked up once per row and sorted as pairs, not looked up again in each
    // comparison. The rows are moved out and back, so `out` must be cleared before it is refilled.
    if (col == Col::name) {
        std::vector<std::pair<std::string, CountryRow>> named;
        for (auto& row : out) named.emplace_back(Countries::name(row.cc), std::move(row));
        std::stable_sort(named.begin(), named.end(),
                         [asc](const auto& a, const auto& b) { return asc ? a.first < b.first : b.first < a.first; });
        out.clear();
        for (auto& [name, row] : named) out.push_back(std::move(row));
        return out;
    }
    std::stable_sort(out.begin(), out.end(), [col, asc](const CountryRow& a, const CountryRow& b) {
        const double ka = key(a, col), kb = key(b, col);
        if (ka != kb) return asc ? ka < kb : ka > kb;
        // Equal keys put the larger keyword count first in both directions; `asc` does not turn
        // this round. Rows equal in that too keep the reply's order, because the sort is stable.
        return a.keywords > b.keywords;
    });
    return out;
}

// From "keywords" descending, a click on keywords makes it ascending, and a click on the country
// then gives "name" ascending.
void clickHead(std::string& sort, bool& asc, Col col) {
    if (sort == raw(col)) {
        asc = !asc;
        return;
    }
    sort = raw(col);
    asc = col == Col::name;
}

// 1 of 8 keywords in the top 10 is 12.5, shown as 13.
std::int64_t Totals::percent() const { return std::llround(share() * 100.0); }

// A row with missing counts adds 0 for them but still counts as a country.
Totals totals(const CountriesFeed& feed) {
    Totals t;
    for (const CountryRow& row : feed.rows.value_or(std::vector<CountryRow>{})) {
        t.keywords += row.keywords;
        t.top10 += row.top10.value_or(0);
        t.entered += row.entered.value_or(0);
        t.left += row.left.value_or(0);
        ++t.countries;
    }
    return t;
}

QString nameOf(const std::string& code) { return QString::fromStdString(Countries::name(code)); }

QString grouped(std::int64_t value) { return QLocale().toString(static_cast<qlonglong>(value)); }

QString footerCount(std::size_t shown, std::size_t total) {
    if (shown == total) return total == 1 ? QStringLiteral("1 country") : QString::number(total) + " countries";
    return QString::number(shown) + " of " + QString::number(total) + " countries";
}

QString keywordsIn(std::int64_t countries) {
    return "keywords in " + QString::number(countries) + (countries == 1 ? " country" : " countries");
}

QString day(const std::optional<std::string>& rankDay) {
    if (!rankDay) return QStringLiteral("–");
    const QDate date = QDate::fromString(QString::fromStdString(*rankDay), "yyyy-MM-dd");
    // Text that is not a yyyy-MM-dd date is shown unchanged, so an odd value stays visible instead
    // of turning into an empty string.
    if (!date.isValid()) return QString::fromStdString(*rankDay);
    return QLocale().toString(date, "MMM d");
}

QString tip(const CountryRow& row) {
    const QString name = nameOf(row.cc);
    QString text = name + " · " + QString::number(row.keywords) + " keywords, " +
                   QString::number(row.top10.value_or(0)) + " in the top 10";
    if (!row.entered)
        text += " · no rank a week ago";
    else
        text += " · this week " + QString::number(*row.entered) + " in, " + QString::number(row.left.value_or(0)) +
                " out";
    return text + " · click to switch to " + name;
}

std::int64_t kwMax(const CountriesFeed& feed) {
    // Starting at 1 keeps the scale usable as a divisor when there are no rows or only zeros.
    std::int64_t most = 1;
    for (const CountryRow& row : feed.rows.value_or(std::vector<CountryRow>{})) most = std::max(most, row.keywords);
    return most;
}

// Entered and left share one scale, so their bars can be compared: 3 in and 8 out give 8.
std::int64_t mvMax(const CountriesFeed& feed) {
    std::int64_t most = 1;
    for (const CountryRow& row : feed.rows.value_or(std::vector<CountryRow>{}))
        most = std::max({most, row.entered.value_or(0), row.left.value_or(0)});
    return most;
}

Movement movement(const CountryRow& row) {
    if (!row.entered) return Movement::noRankWeekAgo;
    // The sum decides, not the net: 4 in and 4 out is movement, although the week column sorts
    // that row as 0.
    return *row.entered + row.left.value_or(0) > 0 ? Movement::moves : Movement::none;
}

QString subtitle(Movement movement, bool week) {
    switch (movement) {
        case Movement::noRankWeekAgo: return week ? "No rank a week ago" : "No rank last week";
        case Movement::none: return week ? "No movement this week" : "No movement";
        case Movement::moves: break;
    }
    return {};
}

double trackFill(double fraction, double width) {
    // Written as a negation so that NaN also gives an empty bar. In a width of 100, a fraction of
    // 0.01 is raised to 3 and one of 1.5 is cut to 100.
    if (!(fraction > 0)) return 0.0;
    return std::max(3.0, width * std::min(fraction, 1.0));
}

std::pair<std::size_t, std::size_t> rowSpan(double top, double bottom, double rowHeight, std::size_t count) {
    if (!(rowHeight > 0) || count == 0 || !(bottom > top) || bottom <= 0) return {0, 0};
    // With rows of 40, a band from 50 to 130 gives floor(1.25) = 1 and ceil(3.25) = 4, so rows 1
    // to 3 are drawn, partly covered ones included. A band that lies below the last row ends as
    // {count, count}, an empty span.
    const double first = std::floor(std::max(0.0, top) / rowHeight);
    const double end = std::ceil(bottom / rowHeight);
    const auto clamp = [count](double index) { return std::min(count, std::size_t(index)); };
    const std::size_t from = clamp(first);
    return {from, std::max(from, clamp(end))};
}

}  // namespace AllCountries
