#pragma once
// The keyword table's columns: their ids, titles, widths and sort keys, the
// set chosen by the width left to the table, and the user's customisation
// (shown or hidden, order, width) kept as JSON in the preferences file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boards/keywords/KWDerived.h"
#include "boards/keywords/KeywordsRecords.h"

enum class KWColumn { keyword, popularity, rank7d, rank, change7d, history, difficulty, leader, tags, note };

struct KWColumnSpec {
    KWColumn column;
    const char* id;
    const char* title;
    KWSort::Key key;
    double minWidth;
    double idealWidth;
    std::optional<double> maxWidth;  // none: as wide as the user likes
    bool numeric;                    // right-aligned
};

namespace KWColumns {

// Every column, in the table's order.
const std::vector<KWColumnSpec>& all();
const KWColumnSpec& spec(KWColumn column);
std::optional<KWColumn> byId(std::string_view id);

// compact below 660, full from 1350, wide from 1150, medium between.
Columns setFor(double tableWidth);
// The columns a set shows, in the table's order.
std::vector<KWColumn> of(Columns set);

}  // namespace KWColumns

struct KWColumnState {
    std::string id;
    bool visible = true;
    std::optional<double> width;  // absent: the column's ideal width
    bool operator==(const KWColumnState&) const = default;
};

// The user's changes to the columns; the order of `perColumn` is the order
// on screen. Empty: every column at its defaults.
struct KWColumnCustomisation {
    std::vector<KWColumnState> perColumn;

    bool operator==(const KWColumnCustomisation&) const = default;
    const KWColumnState* find(std::string_view id) const;

    // {"perColumnState":[{"id":…,"visible":…,"currentWidth":…},…]}
    std::string toJson() const;
    // Never fails: text that is not such an object gives the empty
    // customisation; unknown or repeated ids are dropped, widths clamped to
    // the column's limits, and the keyword column stays visible.
    static KWColumnCustomisation fromJson(std::string_view text);

    // A copy without any column width, through the encoded form.
    KWColumnCustomisation withoutWidths() const;

    // The preferences file's "keywords.columns".
    static KWColumnCustomisation load();
    static void save(const KWColumnCustomisation& columns);
};

namespace KWColumns {

// The encoded form with "currentWidth" removed from every object of
// "perColumnState"; the text unchanged when it is not a non-empty object
// holding such an array.
std::string withoutWidths(const std::string& json);

}  // namespace KWColumns

// Widths a user set apply only while the set that was on screen when they
// were set stays on screen; other sets, and a new table, show defaults but
// keep visibility and order.
class KWColumnBinding {
public:
    explicit KWColumnBinding(KWColumnCustomisation stored = {}) : stored_(std::move(stored)) {}

    KWColumnCustomisation shownFor(Columns set) const;
    void write(KWColumnCustomisation columns, Columns set);

    const KWColumnCustomisation& stored() const { return stored_; }
    std::optional<Columns> writtenBy() const { return writtenBy_; }

private:
    KWColumnCustomisation stored_;
    std::optional<Columns> writtenBy_;
};
