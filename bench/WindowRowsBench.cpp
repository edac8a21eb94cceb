// How fast the keywords board fills: in the desktop window, from the moment
// the restored app is selected to the moment its board shows rows, against
// the whole "ostralyn --engine list" process answering the same board on the
// same database (the baseline: the engine's part of the work, without a
// window; target: at most 1.5 times it), at 2,000 and 10,000 keywords with
// a year of daily ranks. The runs alternate; the figures are medians.
// And from the start (before the process is spawned) to the board's rows on
// the screen, against the minimal Qt Widgets program reading the same
// keywords from the same database with the SQLite C API into a stock table
// (its rows are in its first frame; target: at most 1.5 times it).

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "RunningWindow.h"
#include "WholeProcess.h"
#include "WindowFixture.h"

namespace {

// Enough rounds for a steady median on a noisy machine.
constexpr int kRounds = 11;

// Runs the rounds; a failure skips the benchmark.
bool measure(benchmark::State& state, const std::function<void()>& round) {
    try {
        for (auto _ : state) round();
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return false;
    }
    return true;
}
// The medians of the window's and the baseline's figures, their ratio and the paired one.
void report(benchmark::State& state, const RunningWindow::Rounds& rounds, int keywords, const std::string& window,
            const std::string& baseline) {
    state.counters["keywords"] = keywords;
    state.counters[window] = rounds.median("window");
    state.counters[baseline] = rounds.median("base");
    state.counters["ratio"] = rounds.median("window") / rounds.median("base");
    state.counters["ratio_paired"] = rounds.median("paired");
    state.counters["target_ratio"] = 1.5;
}

void BM_WindowRowsAgainstListProcess(benchmark::State& state) {
    WindowFixture::Board board(static_cast<int>(state.range(0)));
    std::vector<std::string> environment = board.home.environment();
    std::vector<char*> envp = RunningWindow::execVector(environment);
    RunningWindow::Rounds rounds;
    const bool measured = measure(state, [&] {
        {
            auto desktop = board.startDesktop();
            const std::int64_t rows = desktop->waitFor("rows");
            const std::int64_t selected = desktop->waitFor("app-selected");
            rounds.add("window", (rows - selected) / 1e6);
        }
        rounds.add("base", 1000 * WholeProcess::seconds([&] { WholeProcess::run(board.listCommand(), "", envp.data()); }));
        // Each round's two runs see the same moment's load.
        rounds.add("paired", rounds.last("window") / rounds.last("base"));
    });
    if (measured) report(state, rounds, board.terms, "selected_to_rows_ms", "list_process_ms");
}
BENCHMARK(BM_WindowRowsAgainstListProcess)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);

void BM_StartToRowsAgainstPlainTable(benchmark::State& state) {
    WindowFixture::Board board(static_cast<int>(state.range(0)));
    RunningWindow::Rounds rounds;
    const bool measured = measure(state, [&] {
        rounds.add("window", board.startDesktop()->msTo("rows"));
        RunningWindow::Process plain({RunningWindow::plainWindow(), board.database.string(), RankFixture::kBoardApp},
                                     board.home);
        rounds.add("base", plain.msTo("rows"));
        // Each round's two starts see the same moment's load.
        rounds.add("paired", rounds.last("window") / rounds.last("base"));
    });
    if (measured) report(state, rounds, board.terms, "start_to_rows_ms", "plain_start_to_rows_ms");
}
BENCHMARK(BM_StartToRowsAgainstPlainTable)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);

}  // namespace
