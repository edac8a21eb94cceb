// The "watch" report: how fast the rivals gain ratings over a window of
// days compared with the app itself, sampled on a few evenly spaced days.

#include <algorithm>
#include <map>
#include <optional>

#include "engine/EngineDatabase.h"
#include "engine/EngineHistory.h"
#include "engine/EngineRatings.h"
#include "engine/EngineValues.h"

namespace Engine {
namespace {

// Compares rating growth between an app and its rivals over a window that ends on the newest
// stored rating day, not on today. Rating rows are grouped into one series per app and country,
// and each series is read at a shared list of sample days. Rival series that grew are ranked by
// gain, and the best one in the chosen country is set against the app's own gain. The row limit is
// applied last, so it does not affect that comparison.
struct Entry {
    std::string day;
    Value avg;
    Value count;
};
using Key = std::pair<std::string, std::string>;  // app id, country

// Turns a day outside the calendar into an error that quotes the days argument, since the shifted
// offset would mean nothing to the user.
std::string dayOrRefuse(std::int64_t offset, const std::string& base, std::int64_t days) {
    if (auto text = dayInRange(offset, base)) return *text;
    throw Failure("ValueError: --days " + std::to_string(days) + " reaches outside the calendar");
}

// Gives "?,?,?" for 3 and an empty text for 0. The values bound must match in number and order.
std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i ? ",?" : "?";
    return text;
}

}  // namespace

Reply watch(EngineDatabase& db, const std::string& app, std::int64_t days, const std::string& cc,
            std::int64_t limit) {
    // The window is bounded like every --days, even before there is a rating to measure it from.
    windowStart(days);
    // MAX over an empty table is NULL, which textOf turns into the empty text tested next.
    std::string latest = textOf(db.scalar("SELECT MAX(day) FROM ratings"));
    if (latest.empty())
        return {{"ok", true}, {"days", days}, {"rows", Value::array()}, {"ours", nullptr}, {"rivals", 0}, {"countries", 0}};

    std::string start = dayOrRefuse(-days, latest, days);
    std::string from = dayOrRefuse(-3, start, days);
    // Short windows use a step of 1, because days / 6 would be 0 and the sampling loop would not
    // end. For 30 days the step is 5, giving samples at 0, 5, 10, 15, 20 and 25 plus the latest
    // day, 7 points in all.
    std::int64_t step = days < 6 ? 1 : days / 6;
    std::vector<std::string> samples;
    for (std::int64_t k = 0; k < days; k += step) samples.push_back(dayOrRefuse(k, start, days));
    samples.push_back(latest);

    std::vector<std::string> rivalIDs;
    for (auto& row : db.query("SELECT rival_id FROM rivals WHERE app_id=?", {app})) rivalIDs.push_back(textOf(row[0]));
    std::map<std::string, Value> names;
    for (auto& row : db.query("SELECT app_id, name FROM rating_apps")) names[textOf(row[0])] = row[1];

    // The app's and its rivals' rows of the window, plus 3 days so that each
    // series has a count to carry into the first sample day.
    EngineDatabase::Params params{app};
    // The order follows the query's placeholders: the app, its rivals, then the first day.
    params.insert(params.end(), rivalIDs.begin(), rivalIDs.end());
    params.push_back(from);
    // Keeps the series in the order they first appear, which later settles ties between equal
    // gains.
    std::vector<Key> keys;
    std::map<Key, std::vector<Entry>> series;
    for (auto& row : db.query("SELECT app_id, cc, day, avg, count FROM ratings WHERE app_id IN (" +
                                  placeholders(rivalIDs.size() + 1) + ") AND day>=? ORDER BY day",
                              params)) {
        // A row without a count is left out, so the previous known count is carried over it.
        if (row[4].is_null()) continue;
        Key key{textOf(row[0]), textOf(row[1])};
        auto [entry, fresh] = series.try_emplace(key);
        if (fresh) keys.push_back(key);
        entry->second.push_back({textOf(row[2]), std::move(row[3]), std::move(row[4])});
    }

    auto rowOf = [&](const Key& key) -> std::optional<Value> {
        auto found = series.find(key);
        if (found == series.end() || found->second.empty()) return std::nullopt;
        const auto& entries = found->second;
        std::vector<std::int64_t> points;
        for (const auto& sample : samples) {
            const Entry* carried = nullptr;
            // Entries are in day order, so the last match is the newest count on or before the
            // sample day. With entries on the 8th and 12th, a sample on the 10th uses the 8th. A
            // series with nothing by the first sample day gives no row, as its gain could not be
            // measured.
            for (const auto& entry : entries)
                if (entry.day <= sample) carried = &entry;
            if (!carried) return std::nullopt;
            points.push_back(truncated(number(carried->count)));
        }
        std::int64_t first = points.front(), last = points.back();
        // From 200 to 230 ratings the gain is 30 and pct is 15. A start of 0 gives a null pct,
        // because there is nothing to divide by.
        std::int64_t gain = last - first;
        std::string name = textOf(names.count(key.first) ? names[key.first] : Value());
        return Value{{"app_id", key.first},
                     {"name", name.empty() ? key.first : name},
                     {"cc", key.second},
                     {"points", points},
                     {"gain", gain},
                     {"pct", first == 0 ? Value(nullptr)
                                        : Value(truncated(rounded(static_cast<double>(gain) / first * 100, 0)))},
                     {"avg", entries.back().avg},
                     {"count", last},
                     {"ours", key.first == app}};
    };

    std::vector<Value> rows;
    for (const auto& key : keys) {
        if (key.first == app) continue;
        // Rivals that stood still or lost ratings are left out of the rows.
        if (auto row = rowOf(key); row && number((*row)["gain"]) > 0) rows.push_back(std::move(*row));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Value& a, const Value& b) { return number(a["gain"]) > number(b["gain"]); });

    auto ours = rowOf({app, cc});
    // The rows are sorted by gain, so the first one for this country is its fastest rival. This
    // must happen before the rows are cut to the limit, or that rival could be gone.
    auto leader = std::find_if(rows.begin(), rows.end(), [&](const Value& row) { return row["cc"] == cc; });
    Value gap, gapName;
    if (leader != rows.end()) {
        double own = ours ? number((*ours)["gain"]) : 0;
        // The gap says how many times faster the leader grew: 30 against 12 gives 2.5. It stays
        // null when the app gained nothing or has no row, but the leader is still named.
        if (own > 0) gap = rounded(number((*leader)["gain"]) / own, 1);
        gapName = (*leader)["name"];
    }

    Value countries = 0, since;
    // Without rivals both queries would have an empty IN list, so countries stays 0 and since
    // stays null.
    if (!rivalIDs.empty()) {
        EngineDatabase::Params onLatest{latest};
        onLatest.insert(onLatest.end(), rivalIDs.begin(), rivalIDs.end());
        countries = db.scalar("SELECT COUNT(DISTINCT cc) FROM ratings WHERE day=? AND app_id IN (" +
                                  placeholders(rivalIDs.size()) + ")",
                              onLatest);
        // Looks at all stored days, not just the window, so since can be earlier than the first
        // sample.
        since = db.scalar("SELECT MIN(day) FROM ratings WHERE app_id IN (" + placeholders(rivalIDs.size()) + ")",
                          EngineDatabase::Params(rivalIDs.begin(), rivalIDs.end()));
    }

    // A negative limit must become 0 before the cast, which would otherwise turn it into a huge
    // unsigned number and cut nothing.
    if (limit < 0) limit = 0;
    if (rows.size() > static_cast<std::size_t>(limit)) rows.resize(static_cast<std::size_t>(limit));
    return {{"ok", true},
            {"day", latest},
            {"days", days},
            {"cc", cc},
            {"rivals", static_cast<std::int64_t>(rivalIDs.size())},
            {"countries", countries},
            {"rows", rows},
            {"ours", ours ? *ours : Value(nullptr)},
            {"since", since},
            {"gap", gap},
            {"gap_name", gapName}};
}

}  // namespace Engine
