#pragma once
// Keyword popularity: storing fetched rows, reading them per term, per
// tracked app and as the most-searched list.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineDatabase.h"
#include "engine/TermRange.h"

namespace Engine {

Reply putPop(const std::string& cc, const std::vector<Value>& rows, EngineDatabase* database,
             const std::string& source);
Value popularityObject(const std::optional<std::vector<Value>>& console,
                       const std::optional<std::vector<Value>>& monthly);
Value popularity(EngineDatabase& db, const std::string& cc, const std::string& term);
Value trackedPopularity(EngineDatabase& db, const std::string& app, const std::string& cc);
// The same popularity objects, read beside other reads that walk an app's
// keywords in byte order: ask for the keywords in ascending order, each once.
class TrackedPopularityWalk {
public:
    // Only the keywords of `range` are read.
    TrackedPopularityWalk(EngineDatabase& db, const std::string& app, const std::string& cc, const TermRange& range = {});
    // The popularity object of the keyword stored as `term`, null when nothing is known.
    Value of(std::string_view term);

private:
    std::optional<std::vector<Value>> monthlyOf(std::string_view term);

    EngineDatabase& db_;
    const std::string app_, cc_;
    EngineDatabase::Rows consoles_, monthRows_;
    bool onConsole_ = false, onMonthRow_ = false;  // whether the read stands on a row
};
struct KnownPop {
    std::map<std::string, Value> have;
    std::vector<std::string> missing;
};
KnownPop knownPop(EngineDatabase& db, const std::string& cc, const std::vector<std::string>& terms,
                  std::int64_t days);
Reply pop(EngineDatabase& db, const std::string& cc, const std::vector<std::string>& terms);
Reply top(EngineDatabase& db, const std::string& cc, const std::optional<std::string>& genre,
          std::int64_t limit, std::int64_t offset);

}  // namespace Engine
