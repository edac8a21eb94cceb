#pragma once
// The value that records and replies are made of.

#include <nlohmann/json.hpp>

namespace Engine {

// Null, objects (keys kept sorted), lists, text, doubles, integers and
// Booleans. Integers and doubles stay distinct (42 vs 42.0).
using Value = nlohmann::json;

}  // namespace Engine
