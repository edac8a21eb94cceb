// Popularity: storing measured values, the one popularity object every
// reply shows, and the reports over stored values ("pop", "top").

#include "engine/EnginePopularity.h"

#include <cmath>

#include "base/Text.h"
#include "base/Unique.h"
#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"

namespace Engine {
namespace {

constexpr std::size_t kChunkRows = 5000;
constexpr std::size_t kTermsPerStatement = 500;
constexpr std::int64_t kHighestPop = 100;

// A popularity as stored: a whole number from 0 to 100 (42.0 counts as 42).
// Read as a double: the range is exact there, and nothing outside it rounds in.
std::optional<std::int64_t> popularityValue(const Value& pop) {
    if (!pop.is_number()) return std::nullopt;
    double value = pop.get<double>();
    if (!(value >= 0 && value <= double(kHighestPop)) || value != std::trunc(value)) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::string refusal(std::size_t index, const std::string& term, const Value& pop) {
    std::string shown = pop.dump(-1, ' ', false, Value::error_handler_t::replace);
    if (shown.size() > 40) shown = Text::validUtf8(shown.substr(0, 37)) + "...";
    return "row " + std::to_string(index + 1) + " (\"" + Text::validUtf8(term) + "\"): pop " + shown +
           " is not a whole number from 0 to " + std::to_string(kHighestPop);
}

}  // namespace

Reply putPop(const std::string& ccGiven, const std::vector<Value>& rows, EngineDatabase* database,
             const std::string& source) {
    std::unique_ptr<EngineDatabase> own;
    if (!database) {
        own = std::make_unique<EngineDatabase>(EngineDatabase::defaultURL());
        database = own.get();
    }
    std::string today = day(0);
    std::string cc = Text::lower(ccGiven);

    // Every kept row is checked before anything is written. A value that is
    // no popularity is refused, so it never stands in for a measurement.
    std::vector<std::pair<std::string, std::int64_t>> kept;
    std::int64_t refused = 0;
    std::string firstRefusal;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Value& row = rows[i];
        auto pop = row.find("pop");
        if (pop == row.end() || pop->is_null()) continue;
        auto term = row.find("term");
        if (term == row.end() || !term->is_string()) throw Failure("KeyError: 'term'");
        std::optional<std::int64_t> value = popularityValue(*pop);
        if (!value) {
            if (refused++ == 0) firstRefusal = refusal(i, term->get<std::string>(), *pop);
            continue;
        }
        kept.emplace_back(norm(term->get<std::string>()), *value);
    }

    for (std::size_t start = 0; start < kept.size(); start += kChunkRows) {
        std::size_t end = std::min(kept.size(), start + kChunkRows);
        database->transaction(true, [&] {
            for (std::size_t i = start; i < end; ++i)
                database->query("INSERT OR REPLACE INTO console_pop VALUES (?,?,?,?,?)",
                                {today, cc, kept[i].first, kept[i].second, source});
        });
    }
    // "stored" counts the objects given, those without a value and those refused included.
    Reply reply{{"ok", true}, {"refused", refused}, {"stored", static_cast<std::int64_t>(rows.size())}};
    if (refused) reply["refusal"] = firstRefusal;
    return reply;
}

namespace {

// Built key by key: a list of pairs copies each pair through an array of its own.
// A stored part of the wrong kind is shown as none, so that every reader of
// the object can take it.
Value popularityForm(const Value& month, const Value& pop100, const Value& pop5, const Value& genres, Value source,
                     bool measured) {
    Value object(Value::value_t::object);
    auto& fields = object.get_ref<Value::object_t&>();
    fields.emplace("genres", textOrNull(genres));
    fields.emplace("measured", measured);
    fields.emplace("month", textOrNull(month));
    fields.emplace("pop100", wholeOrNull(pop100));
    fields.emplace("pop5", wholeOrNull(pop5));
    fields.emplace("source", source.is_string() ? std::move(source) : Value());
    return object;
}

}  // namespace

Value popularityObject(const std::optional<std::vector<Value>>& console,
                       const std::optional<std::vector<Value>>& monthly) {
    Value monthlyObject;
    if (monthly && monthly->size() >= 4 && !(*monthly)[0].is_null()) {
        const auto& m = *monthly;
        monthlyObject = popularityForm(m[0], m[1], m[2], m[3], "ads_api", !wholeOrNull(m[1]).is_null());
    }
    if (!console || console->size() < 3) return monthlyObject;

    const auto& c = *console;
    const Value& v = c[1];
    static const Value none;
    auto consoleForm = [&](bool measured) { return popularityForm(c[0], v, none, none, c[2], measured); };
    if (v.is_null()) return consoleForm(false);
    if (v.is_number() && number(v) > 5.0) return consoleForm(true);
    if (!monthlyObject.is_null() && number(monthlyObject["pop100"]) > (v.is_number() ? number(v) : 0.0))
        return monthlyObject;
    return consoleForm(false);
}

Value popularity(EngineDatabase& db, const std::string& cc, const std::string& termGiven) {
    std::string term = norm(termGiven);
    std::optional<std::vector<Value>> console, monthly;
    auto c = db.query("SELECT day, pop, source FROM console_pop WHERE cc=? AND term=? ORDER BY day DESC LIMIT 1",
                      {cc, term});
    if (!c.empty()) console = c.front();
    auto m = db.query("SELECT month, MAX(pop100), MAX(pop5), GROUP_CONCAT(genre) FROM popularity\n"
                      "WHERE cc=? AND term=? GROUP BY month ORDER BY month DESC LIMIT 1",
                      {cc, term});
    if (!m.empty()) monthly = m.front();
    return popularityObject(console, monthly);
}

namespace {

// The newest console measurement of each tracked keyword is one step back
// along the (country, term, day) index. Both reads come in the keywords' byte
// order; the report months ordered as they are grouped, so that one sort does both.
const char* const kTrackedConsole =
    "SELECT t.term, c.day, c.pop, c.source FROM tracked t JOIN console_pop c ON c.rowid=\n"
    "(SELECT x.rowid FROM console_pop x WHERE x.cc=t.cc AND x.term=t.term ORDER BY x.day DESC LIMIT 1)\n"
    "WHERE t.app_id=? AND t.cc=? ORDER BY t.term";
const char* const kTrackedMonthly =
    "SELECT p.term, p.month, MAX(p.pop100), MAX(p.pop5), GROUP_CONCAT(p.genre) FROM "
    "popularity p\nJOIN tracked t ON t.cc=p.cc AND t.term=p.term WHERE t.app_id=? AND "
    "t.cc=? GROUP BY p.term, p.month ORDER BY p.term, p.month";
// The same months of one keyword, for the walk's keywords whose rows it does not total itself.
const char* const kKeywordMonthly =
    "SELECT p.term, p.month, MAX(p.pop100), MAX(p.pop5), GROUP_CONCAT(p.genre) FROM "
    "popularity p\nJOIN tracked t ON t.cc=p.cc AND t.term=p.term WHERE t.app_id=? AND "
    "t.cc=? AND t.term=? GROUP BY p.term, p.month ORDER BY p.term, p.month";
// The report rows themselves, keyword by keyword from the tracked ones: the
// grouping above sorts every month of every keyword, the larger part of a
// board's read, where only each keyword's newest month is kept. Within a
// keyword the rows come in the order they reach that grouping (stored order).
// "+t.term": bounds on the keywords (a part of the board) would otherwise
// pass on to p.term, and each keyword would walk its part's rows.
const char* const kTrackedMonthRows =
    "SELECT t.term, p.month, p.pop100, p.pop5, p.genre FROM tracked t CROSS JOIN popularity p\n"
    "ON p.cc=t.cc AND p.term=+t.term WHERE t.app_id=? AND t.cc=? ORDER BY t.term";

bool plainAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A keyword's many report months (month, pop100, pop5, genres), of which
// only the newest is kept. They come month after month, so nearly every row
// is the newest so far: its cells are kept as they are and become values
// once, when the keyword is done.
class NewestMonth {
public:
    void offer(const EngineDatabase::Cells& row) {
        using Type = EngineDatabase::Cells::Type;
        const Type type = row.type(1);
        if (type == Type::null) return;
        // The month's text as its value reads (textOf), built in storage kept from row to row.
        if (type != Type::text) candidate_.clear();
        else if (plainAscii(row.text(1))) candidate_.assign(row.text(1));
        else candidate_ = Text::validUtf8(row.text(1));
        if (found_ && !(candidate_ > month_)) return;
        found_ = true;
        month_.swap(candidate_);
        for (int column = 1; column <= 4; ++column) cells_[column - 1] = BoardCell::of(row, column);
    }
    bool found() const { return found_; }
    std::vector<Value> values() const {
        return {cells_[0].value(), cells_[1].value(), cells_[2].value(), cells_[3].value()};
    }

private:
    bool found_ = false;
    std::string month_, candidate_;
    BoardCell cells_[4];
};

// The newest month of one keyword's report rows and its totals, as the
// grouping gives them, for rows of the common kinds: a month of plain ASCII
// text (or none), whole-number popularities (or none) and genres of text that
// is not empty (or none). Any other row leaves the keyword to the grouping.
class MonthTotals {
public:
    // False once a row is of another kind.
    bool offer(const EngineDatabase::Cells& row) {
        using Type = EngineDatabase::Cells::Type;
        const Type month = row.type(1), pop100 = row.type(2), pop5 = row.type(3), genre = row.type(4);
        if (month != Type::null && (month != Type::text || !plainAscii(row.text(1)))) return false;
        if ((pop100 != Type::null && pop100 != Type::integer) || (pop5 != Type::null && pop5 != Type::integer)) return false;
        if (genre != Type::null && (genre != Type::text || row.text(4).empty())) return false;
        // Rows without a month are a group of their own, never the newest.
        if (month == Type::null) return true;
        const std::string_view text = row.text(1);
        if (found_ && text < month_) return true;
        if (!found_ || text > month_) {
            found_ = true;
            month_.assign(text);
            pop100_.reset();
            pop5_.reset();
            genres_.reset();
        }
        // MAX() passes over nulls; GROUP_CONCAT() too, and joins the rest with commas in row order.
        if (pop100 == Type::integer) pop100_ = std::max(pop100_.value_or(row.integer(2)), row.integer(2));
        if (pop5 == Type::integer) pop5_ = std::max(pop5_.value_or(row.integer(3)), row.integer(3));
        if (genre == Type::text) {
            if (genres_) *genres_ += ',';
            else genres_.emplace();
            genres_->append(row.text(4));
        }
        return true;
    }
    bool found() const { return found_; }
    std::vector<Value> values() const {
        BoardCell genres;
        if (genres_) {
            genres.type = BoardCell::Type::text;
            genres.text = *genres_;
        }
        auto number = [](const std::optional<std::int64_t>& value) { return value ? Value(*value) : Value(); };
        return {month_, number(pop100_), number(pop5_), genres.value()};
    }

private:
    bool found_ = false;
    std::string month_;
    std::optional<std::int64_t> pop100_, pop5_;
    std::optional<std::string> genres_;
};

}  // namespace

Value trackedPopularity(EngineDatabase& db, const std::string& app, const std::string& cc) {
    // Rows are read in place: a board's keywords have many months each, and
    // only the newest of them is kept.
    std::map<std::string, std::vector<Value>> consoles;
    std::map<std::string, NewestMonth> monthlies;
    db.each(kTrackedConsole, {app, cc}, [&](const EngineDatabase::Cells& row) {
        consoles[textOf(row.value(0))] = {row.value(1), row.value(2), row.value(3)};
    });
    db.each(kTrackedMonthly, {app, cc},
            [&](const EngineDatabase::Cells& row) { monthlies[textOf(row.value(0))].offer(row); });
    // A keyword whose only report rows have no month has none.
    std::erase_if(monthlies, [](const auto& entry) { return !entry.second.found(); });
    Value result = Value::object();
    for (const auto& [term, row] : consoles) result[term] = nullptr;
    for (const auto& [term, row] : monthlies) result[term] = nullptr;
    for (auto& [term, object] : result.items()) {
        std::optional<std::vector<Value>> console, monthly;
        if (auto it = consoles.find(term); it != consoles.end()) console = it->second;
        if (auto it = monthlies.find(term); it != monthlies.end()) monthly = it->second.values();
        object = popularityObject(console, monthly);
    }
    return result;
}

TrackedPopularityWalk::TrackedPopularityWalk(EngineDatabase& db, const std::string& app, const std::string& cc,
                                             const TermRange& range)
    : db_(db), app_(app), cc_(cc), consoles_(range.rows(db, kTrackedConsole, "t.term", {app, cc})),
      monthRows_(range.rows(db, kTrackedMonthRows, "t.term", {app, cc})) {
    onConsole_ = consoles_.next();
    onMonthRow_ = monthRows_.next();
}

std::optional<std::vector<Value>> TrackedPopularityWalk::monthlyOf(std::string_view term) {
    while (onMonthRow_ && monthRows_.cells().text(0).compare(term) < 0) onMonthRow_ = monthRows_.next();
    MonthTotals totals;
    bool common = true;
    for (; onMonthRow_ && monthRows_.cells().text(0) == term; onMonthRow_ = monthRows_.next())
        common = common && totals.offer(monthRows_.cells());
    if (common) return totals.found() ? std::optional(totals.values()) : std::nullopt;
    NewestMonth newest;
    db_.each(kKeywordMonthly, {app_, cc_, std::string(term)},
             [&](const EngineDatabase::Cells& row) { newest.offer(row); });
    return newest.found() ? std::optional(newest.values()) : std::nullopt;
}

Value TrackedPopularityWalk::of(std::string_view term) {
    // Rows of keywords before `term` belong to keywords the caller passed by.
    auto before = [&](const EngineDatabase::Cells& row) { return row.text(0).compare(term) < 0; };
    auto at = [&](const EngineDatabase::Cells& row) { return row.text(0) == term; };
    std::optional<std::vector<Value>> console, monthly;
    while (onConsole_ && before(consoles_.cells())) onConsole_ = consoles_.next();
    for (; onConsole_ && at(consoles_.cells()); onConsole_ = consoles_.next()) {
        const auto& row = consoles_.cells();
        console = std::vector<Value>{row.value(1), row.value(2), row.value(3)};
    }
    return popularityObject(console, monthlyOf(term));
}

KnownPop knownPop(EngineDatabase& db, const std::string& cc, const std::vector<std::string>& terms,
                  std::int64_t days) {
    KnownPop known;
    std::vector<std::string> normal;
    for (const auto& term : terms)
        if (auto n = norm(term); !n.empty()) normal.push_back(std::move(n));
    normal = unique(normal);
    if (normal.empty()) return known;

    std::string since = day(-days);
    for (std::size_t start = 0; start < normal.size(); start += kTermsPerStatement) {
        std::size_t end = std::min(normal.size(), start + kTermsPerStatement);
        std::string sql =
            "SELECT term, pop FROM (SELECT term, pop, ROW_NUMBER() OVER (PARTITION BY term ORDER BY day DESC) AS rn\n"
            "FROM console_pop WHERE cc=? AND day>=? AND source IN ('console','suggest')\nAND term IN (";
        EngineDatabase::Params params{cc, since};
        for (std::size_t i = start; i < end; ++i) {
            sql += i == start ? "?" : ",?";
            params.push_back(normal[i]);
        }
        sql += ") ) WHERE rn=1";
        for (auto& row : db.query(sql, params)) known.have[textOf(row[0])] = row[1];
    }
    for (const auto& term : normal)
        if (!known.have.count(term)) known.missing.push_back(term);
    return known;
}

Reply pop(EngineDatabase& db, const std::string& cc, const std::vector<std::string>& terms) {
    KnownPop known = knownPop(db, cc, terms, 30);
    Value list = Value::array();
    for (const auto& given : terms) {
        std::string term = norm(given);
        auto it = known.have.find(term);
        Value value = it == known.have.end() ? Value(nullptr) : it->second;
        Value measured = value.is_null() ? Value(nullptr) : Value(value.is_number() && number(value) > 5);
        list.push_back({{"measured", measured}, {"pop", value}, {"term", term}});
    }
    return {{"cc", cc}, {"need_pop", known.missing}, {"ok", true}, {"popularity", list}};
}

Reply top(EngineDatabase& db, const std::string& cc, const std::optional<std::string>& genre, std::int64_t limit,
          std::int64_t offset) {
    Value month = db.scalar("SELECT MAX(month) FROM popularity WHERE cc=?", {cc});
    if (month.is_null()) {
        std::string message =
            "Most searched comes from Apple Ads' monthly search report, which needs an Apple Ads API connection. "
            "It isn't available for " + Text::upper(cc) + " yet.";
        return {{"cc", cc},         {"errors", Value::array({message})}, {"genres", Value::array()}, {"month", nullptr},
                {"needs", "apple_ads"}, {"ok", true},          {"rows", Value::array()}};
    }
    std::string sql = "SELECT term, MAX(pop100), GROUP_CONCAT(genre) FROM popularity WHERE cc=? AND month=?";
    EngineDatabase::Params params{cc, month};
    if (genre && !genre->empty()) {
        sql += " AND genre=?";
        params.push_back(Text::upper(*genre));
    }
    sql += " GROUP BY term ORDER BY 2 DESC, term LIMIT ? OFFSET ?";
    params.push_back(limit);
    params.push_back(offset);
    Value rows = Value::array();
    for (auto& row : db.query(sql, params)) rows.push_back({{"term", row[0]}, {"pop", row[1]}, {"genres", row[2]}});
    Value genres = Value::array();
    for (auto& row : db.query("SELECT DISTINCT genre FROM popularity WHERE cc=? AND month=? ORDER BY 1", {cc, month}))
        genres.push_back(row[0]);
    return {{"cc", cc}, {"genres", genres}, {"month", month}, {"ok", true}, {"rows", rows}};
}

}  // namespace Engine
