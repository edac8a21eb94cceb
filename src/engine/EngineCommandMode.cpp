// The reply wrapper and the one-shot engine command mode ("--engine").

#include "engine/EngineCommandMode.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "base/Folders.h"
#include "base/Files.h"
#include "base/Text.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineJson.h"

namespace Engine {
namespace {

std::string errorReply(const std::string& message) { return json(Value{{"error", message}, {"ok", false}}); }

// With standard output gone there is nobody left to tell of a failed write.
void writeOut(const std::string& bytes) { Files::writeAll(STDOUT_FILENO, bytes); }

}  // namespace

std::string run(const Command& command, EngineDatabase* database, std::stop_token stop) {
    Reply reply;
    try {
        if (auto text = dispatchText(command, database, stop)) return std::move(*text);
        reply = dispatch(command, database, stop);
    } catch (const std::exception& error) {
        return errorReply(error.what());
    }
    return json(reply);
}

std::pair<Command, std::unique_ptr<EngineDatabase>> commandLineDatabase(const Command& command) {
    if (command.empty() || command.front() == "import-astro") return {command, nullptr};
    auto it = std::find(command.begin(), command.end(), "--db");
    if (it == command.end()) return {command, nullptr};
    if (it + 1 == command.end()) throw Failure("--db needs a path to a keywords.sqlite file");
    std::string path = *(it + 1);
    if (path.rfind("~", 0) == 0 && (path.size() == 1 || path[1] == '/')) path = Folders::home().string() + path.substr(1);
    auto database = std::make_unique<EngineDatabase>(path);
    Command rest(command.begin(), it);
    rest.insert(rest.end(), it + 2, command.end());
    return {rest, std::move(database)};
}

std::optional<int> commandMain(const std::vector<std::string>& arguments) {
    auto it = std::find(arguments.begin(), arguments.end(), "--engine");
    if (it == arguments.end()) return std::nullopt;
    Command command;
    for (auto item = it + 1; item != arguments.end(); ++item) command.push_back(Text::validUtf8(*item));

    std::string bytes;
    try {
        try {
            auto [list, database] = commandLineDatabase(command);
            bytes = run(list, database.get());
        } catch (const std::exception& error) {
            bytes = errorReply(error.what());
        }
    } catch (...) {
        static const char kFixed[] = "{\"ok\":false,\"error\":\"JSON serialization failed\"}\n";
        writeOut(kFixed);
        return 1;
    }
    // In place: a large reply is not copied for its line end.
    bytes += '\n';
    writeOut(bytes);
    return 0;
}

}  // namespace Engine
