// The entry of `ostralyn-desktop`: the modes that draw or browse (the windowed
// application, the snapshot renderer, the Apple Ads session), which `ostralyn`
// hands over with the same arguments. Run directly, it runs the light modes too.

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "ads/AdsHeadless.h"
#include "headless/Entry.h"
#include "snapshot/SnapshotCatalog.h"
#include "snapshot/SnapshotMode.h"

namespace {

bool has(const std::vector<std::string>& arguments, const std::string& name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

// A popularity mode: the ads console's page needs the event loop, so the
// mode runs beside it; it ends with 0 whatever its outcome.
int popularityMode(const std::function<void(const AdsHeadless::Surroundings&)>& mode) {
    return AdsHeadless::withEventLoop([&mode] {
        mode(AdsHeadless::process());
        return 0;
    });
}

int desktop(const std::vector<std::string>& arguments) {
    // A switch with a value counts only at its first occurrence, and only with a value after it.
    auto pop = std::find(arguments.begin(), arguments.end(), "--pop-request");
    if (pop != arguments.end() && pop + 1 != arguments.end()) {
        std::string path = *(pop + 1);
        return popularityMode([&path](const AdsHeadless::Surroundings& around) { AdsHeadless::popRequest(around, path); });
    }
    if (has(arguments, "--keep-alive")) return popularityMode(AdsHeadless::keepAlive);
    if (has(arguments, "--refresh-popularity")) return popularityMode(AdsHeadless::refreshAll);
    if (has(arguments, "--snapshot-sections")) return SnapshotMode::sections();
    auto batch = std::find(arguments.begin(), arguments.end(), "--snapshot-batch");
    if (batch != arguments.end() && batch + 1 != arguments.end()) return SnapshotMode::batch(arguments, *(batch + 1));
    if (auto job = Snapshot::jobFromArguments(arguments)) return SnapshotMode::single(arguments, *job);
    std::cerr << "ostralyn: the windowed application is not part of this build yet.\n"
                 "Run an engine command instead: ostralyn --engine COMMAND [ARGUMENT ...] [--db PATH]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    Entry::prepare(arguments);
    if (auto task = Entry::light(arguments)) return (*task)();
    return desktop(arguments);
}
