// The snapshot modes with two sections that only tests need: "Probe still"
// draws a fixed picture at once, "Probe restless" never settles, so the
// batch watchdog has a job to stop.

#include <memory>
#include <string>
#include <vector>

#include <QLabel>

#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotCatalog.h"
#include "snapshot/SnapshotMode.h"
#include "ui/kit/BoardPieces.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    Snapshot::addSection({"Probe still", std::nullopt, 200, {0, 0}, true, false}, [](const Snapshot::BuildRequest&) {
        auto view = std::make_unique<QLabel>("Probe");
        return std::unique_ptr<QWidget>(std::move(view));
    });
    Snapshot::addSection({"Probe restless", std::nullopt, 200, {600, 600}, true, false},
                         [](const Snapshot::BuildRequest&) { return std::make_unique<QWidget>(); });
    auto batch = std::find(arguments.begin(), arguments.end(), "--snapshot-batch");
    if (batch != arguments.end() && batch + 1 != arguments.end()) return SnapshotMode::batch(arguments, *(batch + 1));
    if (auto job = Snapshot::jobFromArguments(arguments)) return SnapshotMode::single(arguments, *job);
    return 2;
}
