#pragma once
// How fresh an app's stored ranks are, and which terms it tracks.

#include <optional>
#include <set>
#include <string>

#include "engine/Engine.h"

namespace Engine {

// The newest day of the app's stored ranks in the country; null without any.
Value newestRankDay(EngineDatabase& db, const std::string& app, const std::string& cc);
Value freshness(EngineDatabase& db, const std::string& app, const std::string& cc);
std::set<std::string> tracked(EngineDatabase& db, const std::optional<std::string>& app,
                              const std::string& cc);

}  // namespace Engine
