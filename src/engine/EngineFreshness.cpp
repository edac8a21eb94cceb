// How fresh an app's stored ranks are, and which terms it tracks.

#include "engine/EngineFreshness.h"

#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"

namespace Engine {

// MAX(day) over the app's rows would walk every one of them along the
// (app_id, cc, term, day) index; this jumps from term to term instead, one
// seek for each term and one for its newest day. Rows without a term count too.
constexpr const char* kNewestDay =
    "WITH RECURSIVE terms(term) AS (\n"
    "  SELECT MIN(term) FROM ranks WHERE app_id=?1 AND cc=?2\n"
    "  UNION ALL\n"
    "  SELECT (SELECT MIN(term) FROM ranks WHERE app_id=?1 AND cc=?2 AND term>terms.term) FROM terms\n"
    "  WHERE term IS NOT NULL)\n"
    "SELECT MAX(newest) FROM (\n"
    "  SELECT (SELECT MAX(day) FROM ranks WHERE app_id=?1 AND cc=?2 AND term=terms.term) AS newest FROM terms\n"
    "  WHERE term IS NOT NULL\n"
    "  UNION ALL SELECT MAX(day) FROM ranks WHERE app_id=?1 AND cc=?2 AND term IS NULL)";

Value newestRankDay(EngineDatabase& db, const std::string& app, const std::string& cc) {
    return db.scalar(kNewestDay, {app, cc});
}

Value freshness(EngineDatabase& db, const std::string& app, const std::string& cc) {
    Value newest = newestRankDay(db, app, cc);
    if (newest.is_null()) return {{"age_days", nullptr}, {"is_stale", true}, {"newest_rank_day", nullptr}};
    auto age = daysBetween(newest.is_string() ? newest.get<std::string>() : std::string(), day(0));
    return {{"age_days", age ? Value(*age) : Value(nullptr)}, {"is_stale", age && *age >= 1}, {"newest_rank_day", newest}};
}

std::set<std::string> tracked(EngineDatabase& db, const std::optional<std::string>& app, const std::string& cc) {
    std::set<std::string> terms;
    if (!app) return terms;
    for (auto& row : db.query("SELECT term FROM tracked WHERE app_id=? AND cc=?", {*app, cc}))
        terms.insert(row[0].is_string() ? row[0].get<std::string>() : std::string());
    return terms;
}

}  // namespace Engine
