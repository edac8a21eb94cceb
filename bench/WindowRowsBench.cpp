// How fast the keywords board fills: in the desktop window, from the moment
// the restored app is selected to the moment its board shows rows, against
// the whole "ostralyn --engine list" process answering the same board on the
// same database (the baseline: the engine's part of the work, without a
// window; target: at most 1.5 times it), at 2,000 and 10,000 keywords with
// a year of daily ranks. The runs alternate; the figures are medians.

#include <benchmark/benchmark.h>

#include "RunningWindow.h"
#include "WholeProcess.h"
#include "WindowFixture.h"

namespace {

// Enough rounds for a steady median on a noisy machine.
constexpr int kRounds = 11;

void BM_WindowRowsAgainstListProcess(benchmark::State& state) {
    WindowFixture::Board board(static_cast<int>(state.range(0)));
    std::vector<std::string> environment = board.home.environment();
    std::vector<char*> envp = RunningWindow::execVector(environment);
    RunningWindow::Rounds rounds;
    try {
        for (auto _ : state) {
            {
                auto desktop = board.startDesktop();
                const std::int64_t rows = desktop->waitFor("rows");
                const std::int64_t selected = desktop->waitFor("app-selected");
                rounds.add("window", (rows - selected) / 1e6);
            }
            rounds.add("list", 1000 * WholeProcess::seconds([&] { WholeProcess::run(board.listCommand(), "", envp.data()); }));
            // Each round's two runs see the same moment's load.
            rounds.add("paired", rounds.last("window") / rounds.last("list"));
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    state.counters["keywords"] = board.terms;
    state.counters["selected_to_rows_ms"] = rounds.median("window");
    state.counters["list_process_ms"] = rounds.median("list");
    state.counters["ratio"] = rounds.median("window") / rounds.median("list");
    state.counters["ratio_paired"] = rounds.median("paired");
    state.counters["target_ratio"] = 1.5;
}
BENCHMARK(BM_WindowRowsAgainstListProcess)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);

}  // namespace
