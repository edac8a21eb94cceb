#pragma once
// Starting to track keywords for an app, and removing an app with all it recorded.

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace Engine {

Reply track(EngineDatabase& db, const std::string& app, const std::string& cc,
            const std::vector<std::string>& keywords, const std::string& source);
Reply removeApp(EngineDatabase& db, const std::string& app);

}  // namespace Engine
