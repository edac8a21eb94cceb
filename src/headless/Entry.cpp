#include "headless/Entry.h"

#include <algorithm>
#include <iostream>

#include "connect/AIDraft.h"
#include "connect/ASC.h"
#include "engine/Engine.h"
#include "headless/MCPServer.h"
#include "import/AstroImport.h"
#include "snapshot/SnapshotCatalog.h"
#include "snapshot/SnapshotMode.h"

namespace Entry {
namespace {

bool has(const std::vector<std::string>& arguments, const std::string& name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

// The popularity modes need the Apple Ads session, which this build lacks;
// they end with 0 as they do whatever their outcome.
Task notBuilt(const std::string& name) {
    return Task([name] {
        std::cerr << "ostralyn: " << name << " needs the Apple Ads session, which is not part of this build.\n";
        return 0;
    });
}

}  // namespace

std::optional<Task> headless(const std::vector<std::string>& arguments) {
    if (has(arguments, "--engine"))
        return Task([arguments] { return Engine::parityMain(arguments).value_or(0); });
    if (has(arguments, "--mcp")) return Task([] { return MCPServer::runAndQuit(); });
    // A switch with a value counts only at its first occurrence, and only with a value after it.
    auto pop = std::find(arguments.begin(), arguments.end(), "--pop-request");
    if (pop != arguments.end() && pop + 1 != arguments.end()) return notBuilt("--pop-request");
    if (has(arguments, "--keep-alive")) return notBuilt("--keep-alive");
    if (has(arguments, "--refresh-popularity")) return notBuilt("--refresh-popularity");
    return std::nullopt;
}

int main(const std::vector<std::string>& arguments) {
    // The engine reaches the import through this hook; the import sits above it.
    Engine::services().importAstro = AstroImport::command;
    Engine::services().asc = ASC::dispatch;
    Engine::services().aiDraft = AIDraft::dispatch;
    if (auto task = headless(arguments)) return (*task)();
    if (has(arguments, "--snapshot-sections")) return SnapshotMode::sections();
    auto batch = std::find(arguments.begin(), arguments.end(), "--snapshot-batch");
    if (batch != arguments.end() && batch + 1 != arguments.end()) return SnapshotMode::batch(arguments, *(batch + 1));
    if (auto job = Snapshot::jobFromArguments(arguments)) return SnapshotMode::single(arguments, *job);
    std::cerr << "ostralyn: the windowed application is not part of this build yet.\n"
                 "Run an engine command instead: ostralyn --engine COMMAND [ARGUMENT ...] [--db PATH]\n";
    return 2;
}

}  // namespace Entry
