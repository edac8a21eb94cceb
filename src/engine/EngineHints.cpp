#include "engine/EngineHints.h"

#include "engine/EnginePopularity.h"
#include "store/AppStore.h"

namespace Engine {

Reply hints(EngineDatabase& db, const std::string& cc, const std::string& prefix) {
    // A service that still fails after its retries answers one entry
    // "ERROR: ...", passed on like any completion.
    Value list = Value::array();
    for (const auto& term : hintTerms(cc, prefix))
        list.push_back({{"popularity", popularity(db, cc, term)}, {"term", term}});
    return {{"hints", list}, {"ok", true}, {"prefix", prefix}};
}

}  // namespace Engine
