#include "engine/EngineHints.h"

#include "engine/EnginePopularity.h"
#include "store/AppStore.h"

namespace Engine {

Reply hints(EngineDatabase& db, const std::string& cc, const std::string& prefix) {
    // A failed hints service is an error reply, never a completion named "ERROR: ...".
    Value list = Value::array();
    for (const auto& term : fetchHintTerms(cc, prefix))
        list.push_back({{"popularity", popularity(db, cc, term)}, {"term", term}});
    return {{"hints", list}, {"ok", true}, {"prefix", prefix}};
}

}  // namespace Engine
