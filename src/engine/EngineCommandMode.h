#pragma once
// The one-shot command mode: "ostralyn --engine <command…>" prints one reply.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"

namespace Engine {

// The command without "--db <path>", and a connection to that file when given.
std::pair<Command, std::unique_ptr<EngineDatabase>> commandLineDatabase(const Command& command);
// Returns the exit status when "--engine" is among the arguments; otherwise nothing.
std::optional<int> commandMain(const std::vector<std::string>& arguments);

}  // namespace Engine
