// The Discover screen's pure rules.

#include "boards/discover/DiscoverRules.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <QChar>
#include <QList>
#include <QString>

#include "base/Text.h"

namespace Discover {
namespace {

// Holds the screen's calculations as functions of their arguments alone, with no state kept
// between calls. The prefix key made here identifies a reply in the model's cache, and autoPick()
// and ticked() mark the two ends of the tick cycle: what is preselected and what is sent. The rest
// orders rows, words or classifies failures and sizes the board.
bool outerBlank(char32_t c) { return c == U'\t' || QChar::category(c) == QChar::Separator_Space; }

}  // namespace

std::string prefixKey(const std::string& text) {
    // Trimmed by whole code points, so a character outside the basic plane is not split. "\t Bird
    // Call " becomes "bird call"; blanks inside stay.
    QList<uint> codes = QString::fromStdString(text).toUcs4();
    qsizetype first = 0, last = codes.size();
    while (first < last && outerBlank(codes[first])) ++first;
    while (last > first && outerBlank(codes[last - 1])) --last;
    QString trimmed = QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()) + first, last - first);
    return trimmed.toLower().toStdString();
}

bool hasTwoLetters(const std::string& text) { return Text::graphemes(prefixKey(text)) >= 2; }

// With minPop 40, an untracked row at 55 is ticked and one at 38 is not; one without a popularity
// is ticked at any minimum.
std::set<std::string> autoPick(const std::vector<DiscoverRow>& rows, std::int64_t minPop) {
    std::set<std::string> picked;
    for (const auto& row : rows)
        if (!row.tracked && (!row.pop || *row.pop >= minPop)) picked.insert(row.term);
    return picked;
}

bool isOffline(const std::string& message) {
    static const char* const markers[] = {"-1009",        "-1001",
                                          "-1004",        "-1005",
                                          "-1003",        "-1020",
                                          "offline",      "timed out",
                                          "network connection", "could not connect",
                                          "hostname could not be found", "not connected to the internet"};
    // The message is lower-cased, so a new marker must be written in lower case to match.
    std::string lowered = Text::lower(message);
    return std::any_of(std::begin(markers), std::end(markers),
                       [&](const char* marker) { return lowered.find(marker) != std::string::npos; });
}

std::string timedOutText(double seconds) {
    return "The request timed out after " + std::to_string(static_cast<std::int64_t>(std::trunc(seconds))) +
           " seconds.";
}

std::vector<DiscoverRow> order(const std::vector<DiscoverRow>& rows, const std::string& exact) {
    std::string key = Text::lower(exact);
    auto sortKey = [&](const DiscoverRow& row) {
        // Smaller tuples come first, and false sorts before true, hence the negated tests.
        // Popularity 55 gives -55, 0 gives 0 and none gives 1, which puts none last; 101 does the
        // same for a missing difficulty.
        return std::tuple{row.term != key, -row.pop.value_or(-1), !row.tracked, row.difficulty.value_or(101.0)};
    };
    std::vector<DiscoverRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const DiscoverRow& a, const DiscoverRow& b) { return sortKey(a) < sortKey(b); });
    return sorted;
}

std::int64_t rounded(double value) { return static_cast<std::int64_t>(std::round(value)); }

std::vector<std::string> ticked(const std::vector<DiscoverRow>& rows, const std::set<std::string>& picked) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        if (picked.count(row.term)) out.push_back(row.term);
    return out;
}

double chartSide(double boardWidth) { return std::max(0.4 * boardWidth, 320.0); }

double chartHeight(bool wide, double boardWidth, std::size_t phrases) {
    if (!wide) return 240;
    // 31 points a table line and 27 for its header estimate the table's height.
    double table = 31.0 * static_cast<double>(phrases) + 27;
    // At width 1000 the cap is 0.9 * 400 = 360: 10 phrases give 337 - 54 = 283, raised to 300; 12
    // give 345; 20 give 593, cut to 360.
    return std::max(300.0, std::min(0.9 * chartSide(boardWidth), table - 54));
}

// Width 1000 gives 286.8; the limits hold from 644 down and from 1244 up.
double fieldWidth(double boardWidth) { return std::min(std::max((boardWidth - 44) * 0.3, 180.0), 360.0); }

}  // namespace Discover
