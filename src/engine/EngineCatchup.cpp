// The catch-up: one rank check per app and country that is behind, most
// tracked keywords first, stopping the checks once Apple throttles.

#include <memory>

#include "engine/EngineDatabase.h"
#include "engine/EngineProgress.h"
#include "engine/EngineRanks.h"
#include "engine/EngineValues.h"

namespace Engine {

// Groups the tracked keywords by app and country and gives every pair an entry in the reply,
// whether it was checked or not. A pair is skipped when its newest rank day is recent enough or
// when an earlier pair was throttled; otherwise ranks() runs and its reply is merged into the
// entry. Without a database from the caller, the default one is opened and held until the return.
Reply catchup(EngineDatabase* database, std::int64_t minAgeDays, const LabelledProgress& progress,
              std::stop_token stop) {
    std::unique_ptr<EngineDatabase> own;
    if (!database) {
        own = std::make_unique<EngineDatabase>(EngineDatabase::defaultURL());
        database = own.get();
    }
    database->requireWritable();
    // Read once, so that all ages are counted to the same day even when the checks run past
    // midnight.
    const std::string today = day(0);
    auto rows = database->query(
        "SELECT t.app_id, t.cc, COUNT(*), (SELECT MAX(r.day) FROM ranks r WHERE r.app_id=t.app_id AND r.cc=t.cc)\n"
        "FROM tracked t GROUP BY 1, 2 ORDER BY 3 DESC");

    bool runThrottled = false;
    Value pairs = Value::array();
    for (auto& row : rows) {
        std::string app = row[0].is_string() ? row[0].get<std::string>() : std::string();
        std::string cc = row[1].is_string() ? row[1].get<std::string>() : std::string();
        std::optional<std::int64_t> age;
        if (!row[3].is_null()) age = daysBetween(row[3].is_string() ? row[3].get<std::string>() : std::string(), today);
        Value pair = {{"app_id", app},
                      {"cc", cc},
                      {"terms", row[2]},
                      {"newest_rank_day", row[3]},
                      {"age_days", age ? Value(*age) : Value(nullptr)}};
        // With a minimum of 1, a pair checked today has age 0 and is skipped, and one checked
        // yesterday is due. A pair without any rank day has no age and is always due.
        if (age && *age < minAgeDays) {
            pair["skipped"] = true;
        } else if (runThrottled) {
            pair["skipped"] = true;
            pair["throttled"] = true;
        } else {
            Reply reply = ranks(*database, app, cc, 100000, pairProgress(progress, app, cc), stop);
            // Fields of the ranks() reply replace those already in the entry under the same name.
            for (auto& [key, value] : reply.items()) pair[key] = value;
            if (auto throttled = reply.find("throttled"); throttled != reply.end() && throttled->is_boolean() &&
                throttled->get<bool>())
                runThrottled = true;
        }
        pairs.push_back(std::move(pair));
    }
    return {{"day", today}, {"ok", true}, {"pairs", pairs}, {"throttled", runThrottled}};
}

}  // namespace Engine
