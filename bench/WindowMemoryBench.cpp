// What the desktop window weighs once it has settled: its resident memory
// and threads after an idle time (OSTRALYN_WINDOW_IDLE_SECONDS, 10 by
// default) from the moment its keywords board shows rows, against a minimal
// Qt Widgets program showing a 2,000-row table (the baseline; target: at most
// 2.5 times its memory); and what each keyword adds, from a 2,000-keyword to
// a 10,000-keyword board, against what each keyword adds to the "list" reply
// (target: at most 2 times the reply's bytes). Whether the web engine is
// mapped with no ads session stored is a counter. Figures are medians.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "RunningWindow.h"
#include "WindowFixture.h"

namespace {

constexpr int kRounds = 3;

std::chrono::milliseconds idle() {
    return std::chrono::milliseconds(
        static_cast<long>(1000 * RunningWindow::setting("OSTRALYN_WINDOW_IDLE_SECONDS", 10)));
}

// The weight of a program idle for the set time after `moment`.
RunningWindow::Weight settled(RunningWindow::Process& process, const std::string& moment) {
    process.waitFor(moment);
    std::this_thread::sleep_for(idle());
    return process.weight();
}

void BM_WindowIdleMemory(benchmark::State& state) {
    WindowFixture::Board small(2000), large(10000);
    RunningWindow::Rounds rounds;
    RunningWindow::HeavyLibraries heavy;
    try {
        for (auto _ : state) {
            {
                auto desktop = small.startDesktop();
                RunningWindow::Weight weight = settled(*desktop, "rows");
                rounds.add("rss", weight.rssKiB);
                rounds.add("threads", weight.threads);
                heavy.note(*desktop);
            }
            {
                RunningWindow::Process plain({RunningWindow::plainWindow()}, small.home);
                RunningWindow::Weight weight = settled(plain, "first-paint");
                rounds.add("plainRss", weight.rssKiB);
                rounds.add("plainThreads", weight.threads);
            }
            {
                auto desktop = large.startDesktop();
                rounds.add("largeRss", settled(*desktop, "rows").rssKiB);
            }
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const double keywords = large.terms - small.terms;
    const double growth = 1024 * (rounds.median("largeRss") - rounds.median("rss")) / keywords;
    const double reply = (static_cast<double>(large.replyBytes) - static_cast<double>(small.replyBytes)) / keywords;
    state.counters["desktop_rss_mb"] = rounds.median("rss") / 1024;
    state.counters["desktop_threads"] = rounds.median("threads");
    state.counters["plain_rss_mb"] = rounds.median("plainRss") / 1024;
    state.counters["plain_threads"] = rounds.median("plainThreads");
    state.counters["rss_ratio"] = rounds.median("rss") / rounds.median("plainRss");
    state.counters["target_rss_ratio"] = 2.5;
    state.counters["desktop_10k_rss_mb"] = rounds.median("largeRss") / 1024;
    state.counters["growth_bytes_per_keyword"] = growth;
    state.counters["reply_bytes_per_keyword"] = reply;
    state.counters["growth_ratio"] = growth / reply;
    state.counters["target_growth_ratio"] = 2;
    heavy.report(state.counters);
}
BENCHMARK(BM_WindowIdleMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);

}  // namespace
