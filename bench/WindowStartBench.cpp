// How fast the desktop window appears: from the start of `ostralyn` (before
// the process is spawned) to its first paint, against a minimal Qt Widgets
// program showing a 2,000-row table on the same platform (the baseline;
// target: at most 1.5 times it), and on to the restored app's keywords board
// showing its rows. Both draw on the same platform (RunningWindow::platform);
// the runs alternate so that both see the same machine load, and the figures
// are medians.
// Whether a start maps the web engine with no ads session stored is a counter.

#include <benchmark/benchmark.h>

#include "RunningWindow.h"
#include "WindowFixture.h"

namespace {

constexpr int kRounds = 9;

void BM_WindowFirstPaintAgainstPlainTable(benchmark::State& state) {
    WindowFixture::Board board(2000);
    RunningWindow::Rounds rounds;
    RunningWindow::HeavyLibraries heavy;
    try {
        for (auto _ : state) {
            {
                auto desktop = board.startDesktop();
                rounds.add("paint", desktop->msTo("first-paint"));
                rounds.add("rows", desktop->msTo("rows"));
                heavy.note(*desktop);
            }
            RunningWindow::Process plain({RunningWindow::plainWindow()}, board.home);
            rounds.add("plain", plain.msTo("first-paint"));
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    state.counters["desktop_paint_ms"] = rounds.median("paint");
    state.counters["plain_paint_ms"] = rounds.median("plain");
    state.counters["paint_ratio"] = rounds.median("paint") / rounds.median("plain");
    state.counters["target_paint_ratio"] = 1.5;
    state.counters["desktop_rows_ms"] = rounds.median("rows");
    heavy.report(state.counters);
}
BENCHMARK(BM_WindowFirstPaintAgainstPlainTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);

}  // namespace
