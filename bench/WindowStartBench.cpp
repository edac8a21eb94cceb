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

// A start is short and the machine's noise is not: enough rounds for a steady median.
constexpr int kRounds = 25;

void BM_WindowFirstPaintAgainstPlainTable(benchmark::State& state) {
    WindowFixture::Board board(2000);
    RunningWindow::Rounds rounds;
    RunningWindow::HeavyLibraries heavy;
    try {
        for (auto _ : state) {
            double paint = 0;
            {
                auto desktop = board.startDesktop();
                paint = desktop->msTo("first-paint");
                rounds.add("paint", paint);
                rounds.add("rows", desktop->msTo("rows"));
                heavy.note(*desktop);
            }
            RunningWindow::Process plain({RunningWindow::plainWindow()}, board.home);
            const double plainPaint = plain.msTo("first-paint");
            rounds.add("plain", plainPaint);
            // Each round's two starts see the same moment's load.
            rounds.add("paired", paint / plainPaint);
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    state.counters["desktop_paint_ms"] = rounds.median("paint");
    state.counters["plain_paint_ms"] = rounds.median("plain");
    state.counters["paint_ratio"] = rounds.median("paint") / rounds.median("plain");
    state.counters["paint_ratio_paired"] = rounds.median("paired");
    state.counters["target_paint_ratio"] = 1.5;
    state.counters["desktop_rows_ms"] = rounds.median("rows");
    heavy.report(state.counters);
}
BENCHMARK(BM_WindowFirstPaintAgainstPlainTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);

}  // namespace
