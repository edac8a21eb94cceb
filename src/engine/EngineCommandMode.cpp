// The reply wrapper and the one-shot engine command mode ("--engine").

#include "engine/EngineCommandMode.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "base/Folders.h"
#include "base/Files.h"
#include "base/Text.h"
#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineJson.h"
#include "engine/EngineProgress.h"
#include "engine/StagedReply.h"

namespace Engine {
namespace {

std::string errorReply(const std::string& message) { return json(Value{{"error", message}, {"ok", false}}); }

// With standard output gone there is nobody left to tell of a failed write.
void writeOut(const std::string& bytes) { Files::writeAll(STDOUT_FILENO, bytes); }

// Progress lines on standard error for someone watching a terminal, so a long
// command is told from a hang; scripts reading the reply see no change. A line
// is written when the step changes, the whole percent moves or a step ends.
LabelledProgress terminalProgress(const std::string& word) {
    if (!::isatty(STDERR_FILENO)) return {};
    struct Last {
        std::string label;
        std::int64_t percent = -1;
    };
    auto last = std::make_shared<Last>();
    return [word, last](const std::string& label, std::int64_t done, std::int64_t total) {
        std::int64_t percent = total > 0 ? done * 100 / total : -1;
        if (label == last->label && percent == last->percent && done != total) return;
        last->label = label;
        last->percent = percent;
        std::string line = word + ":";
        if (!label.empty()) line += " " + label;
        if (total > 0) line += " " + std::to_string(done) + "/" + std::to_string(total);
        Files::writeAll(STDERR_FILENO, Text::validUtf8(line) + "\n");
    };
}

// The reply's text. The board's is staged in pieces as its rows are read, so
// its whole text never sits in memory; what is returned is the last piece,
// which follows what `staged` holds. A failure part way leaves nothing staged.
std::string reply(const Command& command, EngineDatabase* database, StagedReply& staged) {
    BoardText board([&staged](const std::string& piece) { staged.add(piece); });
    try {
        if (dispatchBoard(command, board, database)) return std::move(board.text());
    } catch (const std::exception& error) {
        staged.discard();
        return errorReply(error.what());
    }
    return run(command, database);
}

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
    StagedReply staged;
    try {
        try {
            auto [list, database] = commandLineDatabase(command);
            ProgressReport report(list.empty() ? LabelledProgress() : terminalProgress(list.front()));
            bytes = reply(list, database.get(), staged);
        } catch (const std::exception& error) {
            staged.discard();
            bytes = errorReply(error.what());
        }
    } catch (...) {
        static const char kFixed[] = "{\"ok\":false,\"error\":\"JSON serialization failed\"}\n";
        writeOut(kFixed);
        return 1;
    }
    // In place: a large reply is not copied for its line end.
    bytes += '\n';
    // A failed write means standard output has gone, and nobody is left to tell.
    if (staged.copyTo(STDOUT_FILENO) == 0) writeOut(bytes);
    return 0;
}

}  // namespace Engine
