#include "headless/Entry.h"

#include <algorithm>
#include <iostream>

#include "engine/Engine.h"
#include "import/AstroImport.h"
#include "snapshot/SnapshotCatalog.h"
#include "snapshot/SnapshotMode.h"

namespace Entry {
namespace {

bool has(const std::vector<std::string>& arguments, const std::string& name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

}  // namespace

std::optional<Task> headless(const std::vector<std::string>& arguments) {
    if (has(arguments, "--engine"))
        return Task([arguments] { return Engine::parityMain(arguments).value_or(0); });
    return std::nullopt;
}

int main(const std::vector<std::string>& arguments) {
    // The engine reaches the import through this hook; the import sits above it.
    Engine::services().importAstro = AstroImport::command;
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
