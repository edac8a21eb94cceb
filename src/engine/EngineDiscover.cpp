// The "discover" command: a typed prefix and its autocomplete phrases.

#include "base/Unique.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineDifficulty.h"
#include "engine/EngineFreshness.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineResearch.h"
#include "engine/ResearchSupport.h"
#include "store/AppStore.h"

namespace Engine {

Reply discover(EngineDatabase& db, const std::string& app, const std::string& cc, const std::string& prefix,
               std::stop_token stop) {
    // The typed prefix leads the list, so it gets a row of its own even when no hints come back,
    // unless it normalizes to nothing.
    std::vector<std::string> entries{Text::trim(prefix)};
    // A hint that starts with "ERROR: " reports a problem and is not a phrase, so it must not
    // become a row.
    for (auto& entry : hintTerms(cc, prefix, stop))
        if (entry.rfind("ERROR: ", 0) != 0) entries.push_back(std::move(entry));
    std::vector<std::string> phrases;
    for (const auto& entry : entries)
        if (auto term = norm(entry); !term.empty()) phrases.push_back(std::move(term));
    // Duplicates are removed after norm, since "Photo  Editor" and "photo editor" only become
    // equal there. This also keeps a repeated phrase from being scored twice.
    phrases = unique(phrases);

    KnownPop known = knownPop(db, cc, phrases, 30);
    // Pages stored in the last week are reused; at most 12 are fetched.
    Value scores = serpScores(db, cc, phrases, 12, stop);
    std::set<std::string> trackedTerms = tracked(db, app, cc);

    Value rows = Value::array();
    for (const auto& phrase : phrases) {
        bool isTracked = trackedTerms.count(phrase) > 0;
        std::vector<EngineDatabase::Row> rank;
        // An untracked phrase skips the query. Its empty result then gives "checked" false and a
        // null rank, the same as a tracked phrase that has no rank row yet.
        if (isTracked)
            rank = db.query("SELECT rank, day FROM ranks WHERE app_id=? AND cc=? AND term=? ORDER BY day DESC LIMIT 1",
                            {app, cc, phrase});
        Value pop = nullptr;
        // A known entry may hold null. That counts as missing, and the popularity call supplies
        // the value instead.
        if (auto it = known.have.find(phrase); it != known.have.end() && !it->second.is_null())
            pop = it->second;
        else
            pop = Research::memberOrNull(popularity(db, cc, phrase), "pop100");
        // A phrase that serpScores left out gets an empty object, from which the difficulty is
        // read as null.
        Value entry = scores.contains(phrase) ? scores[phrase] : Value::object();
        rows.push_back({{"checked", !rank.empty()},
                        {"difficulty", Research::memberOrNull(entry, "difficulty")},
                        {"pop", pop},
                        {"rank", rank.empty() ? Value(nullptr) : rank.front()[0]},
                        {"term", phrase},
                        {"tracked", isTracked}});
    }
    return {{"app_id", app}, {"cc", cc}, {"ok", true}, {"prefix", prefix}, {"rows", rows}};
}

}  // namespace Engine
