#pragma once
// How far a long command ("ranks", "catchup", "serp-fill", "import-astro")
// has come, told to whoever runs it: the engine command mode installs a
// reporter for the commands it runs on its own thread.

#include "engine/EngineRanks.h"

namespace Engine {

// Installs `report` for the commands this thread runs while the object lives;
// a label without a count comes with a total of 0.
class ProgressReport {
public:
    explicit ProgressReport(LabelledProgress report);
    ~ProgressReport();
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    // This thread's reporter; empty when none is installed.
    static const LabelledProgress& current();

private:
    LabelledProgress previous_;
};

// `report` for one app and country's rank work, labelled "APP CC"; empty when `report` is.
Progress pairProgress(const LabelledProgress& report, const std::string& app, const std::string& cc);

}  // namespace Engine
