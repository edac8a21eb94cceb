// How light the one-shot modes start: the whole "ostralyn --engine added-apps"
// process on an empty database against the sqlite3 shell running the same
// statement (the baseline; target: at most 1.5 times it). The two run in turn so
// that both see the same machine load; the figures are medians.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "WholeProcess.h"
#include "engine/EngineDatabase.h"

namespace {

constexpr int kRounds = 31;

// A private folder with an empty keyword database; the environment of the
// runs points every user folder into it.
struct Fixture {
    std::filesystem::path folder;
    std::filesystem::path database;
    std::vector<std::string> environment;
    std::vector<char*> envp;

    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostralyn-light-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        folder = pattern;
        database = folder / "keywords.sqlite";
        { EngineDatabase schema(database); }
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment.push_back(std::string(name) + "=" + folder.string());
        environment.push_back("PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
        for (auto& item : environment) envp.push_back(item.data());
        envp.push_back(nullptr);
    }
    ~Fixture() {
        std::error_code ignored;  // a benchmark's leftovers in the temp folder are harmless
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_EngineAddedAppsAgainstShell(benchmark::State& state) {
    Fixture fixture;
    const std::vector<std::string> command{WholeProcess::ostralyn(), "--engine", "added-apps", "--db",
                                           fixture.database.string()};
    const std::vector<std::string> shell{"sqlite3", fixture.database.string(),
                                         "SELECT app_id, name, icon, cc FROM added_apps ORDER BY added"};
    std::vector<double> engine, baseline;
    for (auto _ : state) {
        engine.push_back(WholeProcess::seconds([&] { WholeProcess::run(command, "", fixture.envp.data()); }));
        baseline.push_back(WholeProcess::seconds([&] { WholeProcess::run(shell, "", fixture.envp.data()); }));
    }
    double engineMedian = WholeProcess::median(engine), shellMedian = WholeProcess::median(baseline);
    state.counters["ostralyn_ms"] = engineMedian * 1000;
    state.counters["sqlite3_ms"] = shellMedian * 1000;
    state.counters["ratio"] = engineMedian / shellMedian;
    state.counters["target_ratio"] = 1.5;
}
BENCHMARK(BM_EngineAddedAppsAgainstShell)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);

}  // namespace
