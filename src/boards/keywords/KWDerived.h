#pragma once
// What the keywords board shows of one received board: a display row per
// keyword, the header statistics, tags and seeds. Computed once per board
// and held once: the screen and its table share the rows, and `shown` picks
// and orders them per keystroke without copying any.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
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

// A rank history's sparkline in one byte a point: the rank clamped to
// 1...100, less one, or no rank. It reads as the kit's heights, 0 (best)
// to 1, exactly as they were computed from the ranks.
class KWSpark {
public:
    static constexpr std::size_t kCapacity = 30;
    using Heights = std::vector<std::optional<double>>;

    // Appends a point while there is room; the rank is clamped to 1...100.
    void push(std::optional<std::int64_t> rank);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::optional<double> operator[](std::size_t i) const;
    std::optional<double> front() const { return (*this)[0]; }
    std::optional<double> back() const { return (*this)[size_ - 1]; }
    // The heights the kit's sparkline paints.
    operator Heights() const;

    bool operator==(const KWSpark&) const = default;
    friend bool operator==(const KWSpark& spark, const Heights& heights) { return Heights(spark) == heights; }

private:
    static constexpr std::uint8_t kNone = 0xff;
    std::array<std::uint8_t, kCapacity> points_{};
    std::uint8_t size_ = 0;
};

struct KWRow {
    std::string id;
    KWPop pop;
    std::optional<std::int64_t> rank;
    std::optional<std::int64_t> delta;
    std::optional<double> difficulty;
    std::optional<double> difficultyModel;
    std::string leader;
    std::vector<std::string> tags;
    std::string tagsText;
    std::string note;
    KWSpark spark;
    std::optional<std::int64_t> best;
    std::optional<std::string> rankDay;

    explicit KWRow(const KWTerm& term);
    bool operator==(const KWRow&) const = default;

    // Sort keys, read from the values rather than kept beside them (a board
    // holds a row per keyword): popularity without data below every score,
    // waiting lowest; no rank after every rank; no change or difficulty lowest.
    std::int64_t popSort() const {
        return pop.kind == KWPop::Kind::value ? pop.score : (pop.kind == KWPop::Kind::noData ? -1 : -2);
    }
    std::int64_t rankSort() const { return rank.value_or(100000); }
    std::int64_t deltaSort() const { return delta.value_or(std::numeric_limits<std::int64_t>::min()); }
    double diffSort() const { return difficulty.value_or(-1.0); }

    // The spoken summary of the rank history.
    std::string historyAccessibility() const;
};

// Some rows of one board in the order to show them. The rows are held once
// and shared, read-only; a list is the rows and the positions it shows.
class KWRowList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = KWRow;
        using difference_type = std::ptrdiff_t;
        using pointer = const KWRow*;
        using reference = const KWRow&;

        Iterator() = default;
        Iterator(const KWRowList* list, std::size_t at) : list_(list), at_(at) {}
        reference operator*() const { return (*list_)[at_]; }
        pointer operator->() const { return &(*list_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const KWRowList* list_ = nullptr;
        std::size_t at_ = 0;
    };

    KWRowList() = default;
    // Rows of its own, all of them in their order.
    KWRowList(std::vector<KWRow> rows);
    // The shared rows at the given positions.
    KWRowList(std::shared_ptr<const std::vector<KWRow>> rows, std::vector<std::uint32_t> positions);

    std::size_t size() const { return all_ ? (rows_ ? rows_->size() : 0) : positions_.size(); }
    bool empty() const { return size() == 0; }
    const KWRow& operator[](std::size_t i) const { return (*rows_)[all_ ? i : positions_[i]]; }
    const KWRow& front() const { return (*this)[0]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
    // The same rows in the same order; true at once for a list of the same shared rows.
    bool operator==(const KWRowList& other) const;
    // The rows of the whole board these are taken from.
    const std::shared_ptr<const std::vector<KWRow>>& source() const { return rows_; }

private:
    std::shared_ptr<const std::vector<KWRow>> rows_;
    std::vector<std::uint32_t> positions_;
    bool all_ = true;
};

// What the screen keeps of a received board beside its rows.
struct KWBoardHead {
    std::optional<std::string> popularityMonth;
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

    KWRowList rows;  // every row, in the board's order
    KWStats stats;
    std::vector<std::string> tags;
    // Each tracked keyword's rank, the last row of a keyword listed twice
    // winning; made when asked for, from the rows.
    std::map<std::string, std::optional<std::int64_t>> tracked() const;
    std::vector<std::string> seeds;
    bool hasNotes = false;

    // The rows to show: tag filter, then the text filter over keyword and
    // note, then a stable sort (first column most significant).
    KWRowList shown(const std::string& filter, const std::string& tag, const std::vector<KWSort>& sort) const;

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
