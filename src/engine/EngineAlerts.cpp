// The alerts command.

#include "engine/EngineAlerts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/Text.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineFreshness.h"
#include "engine/EngineHistory.h"
#include "engine/EngineJson.h"
#include "engine/EngineValues.h"

namespace Engine {
namespace {

// Gathers listing, rank and rating alerts for one app and storefront and merges them into one
// list, newest day first. alerts() turns the number of days into a first day. The listing part
// passes the days on to history(), while the rank and rating parts give nothing when their newest
// stored day is before that first day. Their drops are measured against the week before that
// newest day, not before today. Days are compared as text, so they must be stored in a form whose
// text order is date order.
constexpr double kUnranked = 251;

std::string decimal(double value) {
    // A rank of 7.0 prints as 7. The bound stays below the largest 64-bit integer, about 9.22e18,
    // because casting a larger double is undefined.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return std::to_string(static_cast<std::int64_t>(value));
    return json(value);
}

// printf "%.2f" without the process locale.
std::string twoDecimals(double value) {
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return written.ec == std::errc() ? std::string(buffer, written.ptr) : json(value);
}

std::vector<Value> listingAlerts(EngineDatabase& db, const std::string& app, const std::string& cc,
                                 std::int64_t days) {
    std::vector<Value> out;
    Reply report = history(db, app, cc, days);
    for (const auto& change : report["changes"]) {
        std::string name = textOf(change.value("name", Value()));
        std::string field = textOf(change.value("field", Value()));
        std::string label = field;
        std::replace(label.begin(), label.end(), '_', ' ');
        std::string text = name + " changed its " + label;
        // These four fields are only named as changed; the others also show the old and new value,
        // each cut to 40 graphemes.
        if (field != "description" && field != "release_notes" && field != "screenshots" && field != "icon")
            text += ": " + Text::prefixGraphemes(textOf(change.value("from", Value())), 40) + " → " +
                    Text::prefixGraphemes(textOf(change.value("to", Value())), 40);
        bool ours = change.value("ours", Value()) == Value(true);
        out.push_back({{"app_id", change.value("app_id", Value())},
                       {"day", change.value("day", Value())},
                       {"kind", ours ? "own_listing" : "rival_listing"},
                       {"text", text}});
    }
    return out;
}

std::vector<Value> rankAlerts(EngineDatabase& db, const std::string& app, const std::string& cc,
                              const std::string& first) {
    std::vector<Value> out;
    std::string latest = textOf(newestRankDay(db, app, cc));
    if (latest.empty() || latest < first) return out;
    std::string weekStart = day(-7, latest);
    // The subquery takes the lowest, so best, rank of the seven days before the newest day and
    // leaves that day out, or a fall would be compared with itself. The join drops keywords that
    // are no longer tracked.
    auto rows = db.query("SELECT r.term, r.rank, (SELECT MIN(rank) FROM ranks p WHERE p.app_id=r.app_id AND p.cc=r.cc AND p.term=r.term\n"
                         "       AND p.day < r.day AND p.day >= ? AND p.rank IS NOT NULL)\n"
                         "FROM ranks r JOIN tracked t ON t.app_id=r.app_id AND t.cc=r.cc AND t.term=r.term\n"
                         "WHERE r.app_id=? AND r.cc=? AND r.day=?",
                         {weekStart, app, cc, latest});
    for (const auto& row : rows) {
        auto best = maybe(row[2]);
        if (!best) continue;
        auto rank = maybe(row[1]);
        double now = rank ? *rank : kUnranked;
        // 20 to 24 is 4 places and gives no alert, while 20 to 25 does. 8 to 11 is only 3 places
        // but leaves the top ten, so it counts. A missing rank stands as 251, so 248 to unranked
        // is 3 places and stays silent.
        bool drop = now - *best > 4 || (*best <= 10 && (now > 10 || !rank));
        if (!drop) continue;
        std::string text = "“" + textOf(row[0]) + "” fell from #" + decimal(*best) + " to " +
                           (rank ? "#" + decimal(now) : std::string("out of the top 250"));
        out.push_back({{"app_id", app}, {"day", latest}, {"kind", "rank_drop"}, {"term", row[0]}, {"text", text}});
    }
    return out;
}

std::vector<Value> ratingAlerts(EngineDatabase& db, const std::string& app, const std::string& cc,
                                const std::string& first) {
    auto rows = db.query("SELECT day, avg FROM ratings WHERE app_id=? AND cc=? ORDER BY day DESC LIMIT 30", {app, cc});
    if (rows.empty()) return {};
    std::string newest = textOf(rows.front()[0]);
    if (newest < first) return {};
    std::string weekAgo = day(-7, newest);
    // Rows run newest first, so the first match is the latest rating at least seven days older
    // than the newest one.
    auto chosen = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return textOf(row[0]) <= weekAgo; });
    if (chosen == rows.end()) return {};
    auto now = maybe(rows.front()[1]);
    auto before = maybe((*chosen)[1]);
    if (!now || !before) return {};
    // Without the rounding, 4.6 minus 4.5 comes out slightly under 0.1 in binary floating point
    // and a fall of exactly 0.1 would be missed.
    if (rounded(*before - *now, 10) < 0.1) return {};
    Value alert = {{"app_id", app},
                   {"day", newest},
                   {"kind", "rating_drop"},
                   {"text", "Rating fell from " + twoDecimals(*before) + " to " + twoDecimals(*now) + " in a week"}};
    return {alert};
}

}  // namespace

std::optional<double> maybe(const Value& value) {
    if (value.is_number()) return value.get<double>();
    return std::nullopt;
}

Reply alerts(EngineDatabase& db, const std::string& app, const std::string& cc, std::int64_t days) {
    std::string first = windowStart(days);
    std::vector<Value> all = listingAlerts(db, app, cc, days);
    for (auto& alert : rankAlerts(db, app, cc, first)) all.push_back(std::move(alert));
    for (auto& alert : ratingAlerts(db, app, cc, first)) all.push_back(std::move(alert));
    // The sort is stable, so alerts of the same day stay in the order listing, rank, rating. The
    // comparison reads "day" from every alert, so a new kind of alert must set it too.
    std::stable_sort(all.begin(), all.end(),
                     [](const Value& a, const Value& b) { return textOf(a["day"]) > textOf(b["day"]); });
    return {{"alerts", Value(all)}, {"app_id", app}, {"cc", cc}, {"days", days}, {"ok", true}};
}

}  // namespace Engine
