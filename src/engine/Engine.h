#pragma once
// The command engine: every data request is a command (a list of strings)
// answered with one reply object. Operations take the database connection first.

#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "base/Value.h"

class EngineDatabase;

namespace Engine {

using Reply = Value;
using Command = std::vector<std::string>;

// Dispatcher (EngineDispatch.cpp). Runs on the caller's thread and blocks;
// a stop request ends the commands that take one (network waits, SQLite
// statements) early with a failure.
Reply dispatch(const Command& command, EngineDatabase* database = nullptr, std::stop_token stop = {});
// The reply text of the commands whose large replies are written straight
// from SQLite's rows (the keyword board); nothing for every other command.
std::optional<std::string> dispatchText(const Command& command, EngineDatabase* database = nullptr,
                                        std::stop_token stop = {});
// A keyword as it is stored: lower-cased, white space runs as one space, trimmed.
std::string norm(const std::string& text);

// The reply as JSON text; a failure becomes {"error": …, "ok": false}
// (EngineCommandMode.cpp).
std::string run(const Command& command, EngineDatabase* database = nullptr, std::stop_token stop = {});

// The command word of reply drafts.
inline constexpr const char* kAIDraftCommand = "ai-draft";

// Services of higher layers, installed at start-up (App Store Connect,
// reply drafts, the Astro import). An empty slot means the command is
// not available in this build.
struct Services {
    std::function<Reply(const Command&)> asc;
    std::set<std::string> ascCommands;  // the words `asc` answers
    std::function<Reply(const Command&)> aiDraft;  // answers kAIDraftCommand
    std::function<Reply(const Command&, EngineDatabase*)> importAstro;
};
Services& services();

}  // namespace Engine
