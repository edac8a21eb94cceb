#pragma once
// What the keywords board shows of one received board: a display row per
// keyword with ready sort keys, the header statistics, tags, seeds and the
// rank of every tracked keyword. Computed once per board; `shown` filters
// and sorts per keystroke.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boards/keywords/KWBoard.h"

// Apple's popularity of a row. Named apart from the kit's cell state, which
// belongs to the widgets above this model.
struct KWPop {
    enum class Kind { value, noData, waiting };
    Kind kind = Kind::waiting;
    std::int64_t score = 0;  // only for `value`

    static KWPop value(std::int64_t score) { return {Kind::value, score}; }
    static KWPop noData() { return {Kind::noData, 0}; }
    static KWPop waiting() { return {Kind::waiting, 0}; }
    bool operator==(const KWPop&) const = default;
};

struct KWRow {
    std::string id;
    KWPop pop;
    std::int64_t popSort = -2;
    std::optional<std::int64_t> rank;
    std::int64_t rankSort = 100000;
    std::optional<std::int64_t> delta;
    std::int64_t deltaSort = 0;
    std::optional<double> difficulty;
    std::optional<double> difficultyModel;
    double diffSort = -1.0;
    std::string leader;
    std::vector<std::string> tags;
    std::string tagsText;
    std::string note;
    std::vector<std::optional<double>> spark;
    std::optional<std::int64_t> best;
    std::optional<std::string> rankDay;

    explicit KWRow(const KWTerm& term);
    bool operator==(const KWRow&) const = default;

    // The spoken summary of the rank history.
    std::string historyAccessibility() const;
};

struct KWStats {
    std::int64_t tracked = 0;
    std::int64_t top10 = 0;
    std::optional<std::int64_t> top10WeekAgo;
    std::int64_t top1 = 0;
    std::int64_t unranked = 0;
    std::int64_t synced = 0;
    std::int64_t waiting = 0;
    std::optional<std::string> checkedDay;
    bool operator==(const KWStats&) const = default;
};

// One column of the table's sort order.
struct KWSort {
    enum class Key { term, pop, rank, delta, difficulty, leader, tags, note };
    Key key = Key::term;
    bool ascending = true;
};

class KWDerived {
public:
    explicit KWDerived(const KWBoard& board);

    std::vector<KWRow> rows;
    KWStats stats;
    std::vector<std::string> tags;
    std::map<std::string, std::optional<std::int64_t>> tracked;
    std::vector<std::string> seeds;
    bool hasNotes = false;

    // The rows to show: tag filter, then the text filter over keyword and
    // note, then a stable sort (first column most significant).
    std::vector<KWRow> shown(const std::string& filter, const std::string& tag,
                             const std::vector<KWSort>& sort) const;

private:
    std::vector<std::string> haystacks_;  // "<id> <note>" lower-cased, per row
};

namespace KWDay {

// Today's day, "yyyy-MM-dd", in the local time zone of the current clock.
std::string iso();
// The same for a given moment.
std::string iso(std::chrono::system_clock::time_point now);
// "today", the locale's short month and day, or the text itself when it is not a day.
std::optional<std::string> shortLabel(const std::optional<std::string>& day);

}  // namespace KWDay
