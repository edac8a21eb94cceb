// The reply writer on a keyword board sized reply, and storing a large popularity rows file.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/EngineDatabase.h"
#include "engine/EngineJson.h"
#include "engine/EnginePopularity.h"

namespace {

// Mixes what a writer treats differently: integers, fractions, nulls, non-ASCII text and, in every
// fifth note, a quote and a line break that need escaping. With 2,000 terms there are 60,000
// history points.
Engine::Value boardReply(int terms) {
    Engine::Value rows = Engine::Value::array();
    for (int i = 0; i < terms; ++i) {
        Engine::Value history = Engine::Value::array();
        for (int d = 0; d < 30; ++d) history.push_back({{"day", "2026-01-" + std::to_string(d + 1)}, {"rank", d + i % 7}});
        rows.push_back({{"term", "keyword número " + std::to_string(i)},
                        {"rank", i % 200},
                        {"difficulty", 41.5 + i % 10},
                        {"note", i % 5 ? Engine::Value(nullptr) : Engine::Value("needs \"work\"\n")},
                        {"history", history}});
    }
    return {{"ok", true}, {"cc", "us"}, {"terms", rows}};
}

// The reply is built before the loop, so only the writing is timed. Its text has the same length
// each time, so the last size stands for all iterations in the throughput.
void BM_JsonBoardReply(benchmark::State& state) {
    auto reply = boardReply(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = Engine::json(reply);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_JsonBoardReply)->Arg(2000);

void BM_PutPopRows(benchmark::State& state) {
    std::vector<Engine::Value> rows;
    for (int i = 0; i < state.range(0); ++i) rows.push_back({{"term", "term " + std::to_string(i)}, {"pop", i % 100}});
    auto path = std::filesystem::temp_directory_path() / "ostralyn-bench-putpop.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        // The -wal and -shm files belong to the SQLite database beside them and must go with it,
        // or a new file could meet an old log.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
        // Opening is untimed, but the database is destroyed at the end of the loop body, after
        // timing resumed, so closing it counts.
        EngineDatabase db(path);
        state.ResumeTiming();
        Engine::putPop("us", rows, &db, "console");
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}
BENCHMARK(BM_PutPopRows)->Arg(12001)->Unit(benchmark::kMillisecond);

}  // namespace
