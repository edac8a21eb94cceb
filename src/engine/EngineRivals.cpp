// The "rivals" report: the stored ratings of an app and of each of its
// rivals in one country.

#include "engine/EngineDatabase.h"
#include "engine/EngineRatings.h"
#include "engine/EngineValues.h"

namespace Engine {

// Builds one entry for the app itself and then one for each stored rival, all from saved rows and
// without any network request. Each entry reads up to 60 rows, newest first, cleans them with
// readRatingRow, and derives the current values, both window changes and the history from that
// same list. An app without rows in the country is still listed, with null values and an empty
// history.
Reply rivals(EngineDatabase& db, const std::string& app, const std::string& cc) {
    std::vector<std::string> ids{app};
    for (auto& row : db.query("SELECT rival_id FROM rivals WHERE app_id=?", {app})) ids.push_back(textOf(row[0]));
    std::string d7 = day(-7), d30 = day(-30);

    Value list = Value::array();
    for (const auto& id : ids) {
        auto rows = db.query("SELECT day, avg, count FROM ratings WHERE app_id=? AND cc=? ORDER BY day DESC LIMIT 60",
                             {id, cc});
        for (auto& row : rows) readRatingRow(row);
        Value newestDay, avg, count, week, month;
        if (!rows.empty()) {
            const auto& newest = rows.front();
            newestDay = newest[0];
            avg = newest[1];
            count = newest[2];
            // The reference of a window: the newest row on or before its first day.
            auto reference = [&](const std::string& limit) {
                // Rows run from new to old, so the first match is the closest one: a count of 1200
                // now against 1150 there gives 50. A row without a day reads as empty text and
                // matches any limit, but sorts last.
                for (const auto& row : rows)
                    if (textOf(row[0]) <= limit) return difference(count, row[2]);
                return Value();
            };
            week = reference(d7);
            month = reference(d30);
        }
        list.push_back({{"app_id", id},
                        {"name", db.scalar("SELECT name FROM rating_apps WHERE app_id=?", {id})},
                        {"ours", id == app},
                        {"day", newestDay},
                        {"avg", avg},
                        {"count", count},
                        {"count_7d", week},
                        {"count_30d", month},
                        {"history", ratingHistory(rows)}});
    }
    return {{"ok", true}, {"app_id", app}, {"cc", cc}, {"rows", list}};
}

}  // namespace Engine
