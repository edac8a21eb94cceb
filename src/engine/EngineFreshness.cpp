// How fresh an app's stored ranks are, and which terms it tracks.

#include "engine/EngineFreshness.h"

#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"

namespace Engine {

Value freshness(EngineDatabase& db, const std::string& app, const std::string& cc) {
    Value newest = db.scalar("SELECT MAX(day) FROM ranks WHERE app_id=? AND cc=?", {app, cc});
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
