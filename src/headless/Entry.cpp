#include "headless/Entry.h"

#include <algorithm>
#include <iostream>

#include "ads/AdsHeadless.h"
#include "ads/AdsShared.h"
#include "connect/AIDraft.h"
#include "connect/ASC.h"
#include "engine/Engine.h"
#include "engine/EngineCommandMode.h"
#include "headless/MCPServer.h"
#include "import/AstroImport.h"
#include "snapshot/SnapshotCatalog.h"
#include "snapshot/SnapshotMode.h"
#include "ui/kit/UserMessage.h"

namespace Entry {
namespace {

bool has(const std::vector<std::string>& arguments, const std::string& name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

// A popularity mode: the ads console's page needs the event loop, so the
// mode runs beside it; it ends with 0 whatever its outcome.
Task popularityMode(std::function<void(const AdsHeadless::Surroundings&)> mode) {
    return Task([mode = std::move(mode)] {
        return AdsHeadless::withEventLoop([&mode] {
            mode(AdsHeadless::process());
            return 0;
        });
    });
}

// The tool server fetches missing popularity through this process's console,
// made on first use; tool calls run on threads of their own, the page on the GUI thread.
MCPServer::Ads toolConsole() {
    MCPServer::Ads ads;
    ads.fetch = [](const std::string& cc, const std::vector<std::string>& terms) {
        using Kind = MCPServer::AdsOutcome::Kind;
        AdsConsole& console = AdsShared::console();
        if (!console.check(2))
            return MCPServer::AdsOutcome{
                console.state().session == AdsConsole::Session::signedOut ? Kind::signedOut : Kind::unreachable, ""};
        try {
            console.fetchAndStore(cc, terms);
            return MCPServer::AdsOutcome{Kind::stored, ""};
        } catch (...) {
            return MCPServer::AdsOutcome{Kind::failed, UserMessage::plain(std::current_exception())};
        }
    };
    ads.plain = [](std::exception_ptr error) { return UserMessage::plain(error); };
    return ads;
}

}  // namespace

std::optional<Task> headless(const std::vector<std::string>& arguments) {
    if (has(arguments, "--engine"))
        return Task([arguments] { return Engine::commandMain(arguments).value_or(0); });
    if (has(arguments, "--mcp")) {
        return Task([] {
            MCPServer::installAds(toolConsole());
            return AdsHeadless::withEventLoop([] { return MCPServer::runAndQuit(); });
        });
    }
    // A switch with a value counts only at its first occurrence, and only with a value after it.
    auto pop = std::find(arguments.begin(), arguments.end(), "--pop-request");
    if (pop != arguments.end() && pop + 1 != arguments.end()) {
        std::string path = *(pop + 1);
        return popularityMode([path](const AdsHeadless::Surroundings& around) { AdsHeadless::popRequest(around, path); });
    }
    if (has(arguments, "--keep-alive")) return popularityMode(AdsHeadless::keepAlive);
    if (has(arguments, "--refresh-popularity")) return popularityMode(AdsHeadless::refreshAll);
    return std::nullopt;
}

int main(const std::vector<std::string>& arguments) {
    // The engine reaches the import through this hook; the import sits above it.
    Engine::services().importAstro = AstroImport::command;
    Engine::services().asc = ASC::dispatch;
    Engine::services().aiDraft = AIDraft::dispatch;
    // Service hosts and other preferences come from the user's settings file in every mode.
    AdsShared::installPreferences();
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
