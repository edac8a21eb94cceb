// The "lookup" command.

#include "engine/EngineLookup.h"

#include <algorithm>

#include "engine/EngineDifficulty.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineValues.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

Value memberOrNull(const Value& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? Value(nullptr) : *it;
}

Value topEntry(const Value& record) {
    Value rating = memberOrNull(record, "averageUserRating");
    if (!rating.is_null()) rating = rounded(rating.is_number() ? rating.get<double>() : 0.0, 2);
    return {{"id", memberOrNull(record, "trackId")},
            {"name", memberOrNull(record, "trackName")},
            {"rating", rating},
            {"ratings", memberOrNull(record, "userRatingCount")}};
}

}  // namespace

Reply lookup(EngineDatabase& db, const std::string& country, const std::string& keyword,
             const std::optional<std::string>& app, std::stop_token stop) {
    std::vector<std::string> ids = storeSearch(country, keyword, stop).ids;
    std::vector<std::string> first(ids.begin(), ids.begin() + std::min<std::size_t>(10, ids.size()));
    std::vector<Value> records = details(country, first, stop);

    Value rank;
    if (app)
        if (auto it = std::find(ids.begin(), ids.end(), *app); it != ids.end())
            rank = static_cast<std::int64_t>(it - ids.begin()) + 1;

    Value popular = popularity(db, country, keyword);
    double score = difficulty(records, keyword);
    Value top = Value::array();
    for (const auto& record : records) top.push_back(topEntry(record));

    return {{"app_id", app ? Value(*app) : Value(nullptr)},
            {"apps", static_cast<std::int64_t>(ids.size())},
            {"cc", country},
            {"difficulty", score},
            {"ok", true},
            {"popularity", popular},
            {"rank", rank},
            {"term", keyword},
            {"top", top}};
}

}  // namespace Engine
