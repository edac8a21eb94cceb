#pragma once
// Alerts: notable events of an app in one storefront within the last days:
// listing changes, rank drops against the week before, a falling rating.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

Reply alerts(EngineDatabase& db, const std::string& app, const std::string& cc, std::int64_t days);

// The numeric value of a database value; nothing for null, text and other kinds.
std::optional<double> maybe(const Value& value);

}  // namespace Engine
