#pragma once
// The "hints" command: the App Store's search completions of a prefix, each
// with its popularity.

#include <string>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

Reply hints(EngineDatabase& db, const std::string& cc, const std::string& prefix);

}  // namespace Engine
