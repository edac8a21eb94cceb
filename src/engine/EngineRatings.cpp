// The "ratings" report: an app's stars and rating count per country, with
// their changes over 7 and 30 days, history and totals.

#include "engine/EngineRatings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "base/Text.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineRatingSnapshots.h"
#include "engine/EngineValues.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

constexpr std::size_t kHistoryRows = 90;

// The newest row (of `rows`, newest first) recorded on or before `day`.
const std::vector<Value>* onOrBefore(const std::vector<std::vector<Value>>& rows, const std::string& day) {
    for (const auto& row : rows)
        if (textOf(row[0]) <= day) return &row;
    return nullptr;
}

}  // namespace

std::map<std::string, std::vector<std::vector<Value>>> newestRatingRows(EngineDatabase& db, const std::string& app,
                                                                        std::size_t limit) {
    // No index of `ratings` leads with app_id, so "WHERE app_id=? AND cc=?"
    // scans the table once per country. The primary key leads with day and
    // the days are few, so walking the distinct days down the key and
    // seeking (day, app) in each reads only the app's rows, all countries at
    // once. Rows without a day sort last, as in "ORDER BY day DESC".
    static const std::string sql =
        "WITH RECURSIVE days(d) AS (SELECT MAX(day) FROM ratings UNION ALL\n"
        "SELECT (SELECT day FROM ratings WHERE day<days.d ORDER BY day DESC LIMIT 1) FROM days WHERE d IS NOT NULL)\n"
        "SELECT r.cc, r.day, r.avg, r.count FROM days JOIN ratings r ON r.day=days.d AND r.app_id=? "
        "WHERE typeof(r.cc)='text'\n"
        "UNION ALL SELECT cc, day, avg, count FROM ratings WHERE day IS NULL AND app_id=? AND typeof(cc)='text'\n"
        "ORDER BY 2 DESC";
    std::map<std::string, std::vector<std::vector<Value>>> rows;
    for (auto& row : db.query(sql, {app, app})) {
        auto& list = rows[row[0].get<std::string>()];
        if (list.size() < limit) {
            list.push_back({std::move(row[1]), std::move(row[2]), std::move(row[3])});
            readRatingRow(list.back());
        }
    }
    return rows;
}

void readRatingRow(std::vector<Value>& row) {
    if (!row[0].is_string()) row[0] = "";
    row[1] = numberOrNull(row[1]);
    row[2] = wholeOrNull(row[2]);
}

std::int64_t truncated(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

Value difference(const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return nullptr;
    return truncated(number(a) - number(b));
}

Value ratingHistory(const std::vector<std::vector<Value>>& rows) {
    Value history = Value::array();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        history.push_back({{"day", (*row)[0]}, {"avg", (*row)[1]}, {"count", (*row)[2]}});
    return history;
}

std::vector<std::string> ratingCountries(EngineDatabase& db) {
    std::set<std::string> codes;
    for (auto& row : db.query("SELECT DISTINCT cc FROM ratings")) codes.insert(textOf(row[0]));
    for (const auto& [cc, id] : storefronts()) codes.insert(cc);
    for (const auto& [cc, id] : hintStorefronts()) codes.insert(cc);
    return {codes.begin(), codes.end()};
}

Reply ratings(EngineDatabase& db, const std::string& app, const std::vector<std::string>& countries, bool live,
              std::stop_token stop) {
    std::vector<std::string> given;
    for (const auto& cc : countries) given.push_back(Text::lower(cc));
    if (live) snapshotRatings(db, {app}, given.empty() ? ratingCountries(db) : given, stop);

    std::string d7 = day(-7), d30 = day(-30);
    auto stored = newestRatingRows(db, app, kHistoryRows);
    // Without given countries the list is every known code in ascending
    // order; only codes with rows of the app can give a row, and every such
    // code is a known one, so the stored groups in key order are that list.
    std::vector<std::string> order = given;
    if (given.empty())
        for (const auto& [cc, rows] : stored) order.push_back(cc);

    std::vector<Value> rows;
    for (const auto& cc : order) {
        auto found = stored.find(cc);
        if (found == stored.end() || found->second.empty()) continue;
        const auto& list = found->second;
        const auto& newest = list.front();
        if (!newest[2].is_number() || number(newest[2]) == 0) continue;
        const auto* week = onOrBefore(list, d7);
        const auto* month = onOrBefore(list, d30);
        Value avg30;
        if (!newest[1].is_null() && month && !(*month)[1].is_null())
            avg30 = rounded(number(newest[1]) - number((*month)[1]), 3);
        rows.push_back({{"cc", cc},
                        {"day", newest[0]},
                        {"avg", newest[1]},
                        {"count", newest[2]},
                        {"count_7d", difference(newest[2], week ? (*week)[2] : Value())},
                        {"count_30d", difference(newest[2], month ? (*month)[2] : Value())},
                        {"avg_30d", avg30},
                        {"history", ratingHistory(list)}});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Value& a, const Value& b) { return number(a["count"]) > number(b["count"]); });

    double counts = 0, weighted = 0, changes = 0;
    for (const auto& row : rows) {
        counts += number(row["count"]);
        weighted += number(row["avg"]) * number(row["count"]);
        changes += number(row["count_7d"]);
    }
    std::int64_t total = truncated(counts);
    return {{"ok", true},
            {"app_id", app},
            {"name", db.scalar("SELECT name FROM rating_apps WHERE app_id=?", {app})},
            {"total", total},
            {"avg", total == 0 ? Value(nullptr) : Value(rounded(weighted / static_cast<double>(total), 2))},
            {"total_7d", truncated(changes)},
            {"countries", rows}};
}

}  // namespace Engine
