#pragma once
// The "lookup" command: one keyword in one storefront, live and stored
// nowhere: rank of an app, the leading apps, difficulty and popularity.

#include <optional>
#include <stop_token>
#include <string>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

Reply lookup(EngineDatabase& db, const std::string& country, const std::string& keyword,
             const std::optional<std::string>& app, std::stop_token stop = {});

}  // namespace Engine
