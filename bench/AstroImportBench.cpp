// The Astro import of a large database (20 apps, 5,000 keywords, 2 million
// rank points): total time, how long the write lock is held, peak memory.
// The baseline is copying the same file once, which every import does first.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/EngineDatabase.h"
#include "fakes/astro/AstroFixture.h"
#include "import/AstroImport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "astro-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const Folder& fixture() {
    static Folder folder;
    static bool written = [] {
        AstroFixture::generate(folder.path / "Model.sqlite", 20, 5000, 2000000);
        return true;
    }();
    (void)written;
    return folder;
}

// The peak resident size is reset before each import and read after it.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Times from the end of BEGIN IMMEDIATE to the end of COMMIT.
struct LockTimer {
    Clock::time_point begun;
    Clock::duration held{};
};

int traceLock(unsigned, void* context, void* statement, void*) {
    auto* timer = static_cast<LockTimer*>(context);
    std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql == "BEGIN IMMEDIATE") timer->begun = Clock::now();
    if (sql == "COMMIT") timer->held += Clock::now() - timer->begun;
    return 0;
}

void BM_CopyBaseline(benchmark::State& state) {
    const fs::path source = fixture().path / "Model.sqlite";
    Folder target;
    for (auto _ : state) {
        fs::copy_file(source, target.path / "copy.sqlite", fs::copy_options::overwrite_existing);
        benchmark::ClobberMemory();
    }
    state.counters["MiB"] = static_cast<double>(fs::file_size(source)) / (1 << 20);
}

void BM_AstroImport(benchmark::State& state) {
    const fs::path source = fixture().path / "Model.sqlite";
    double lockMs = 0, peakMiB = 0;
    std::int64_t rankRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Folder work;
        auto db = std::make_unique<EngineDatabase>(work.path / "keywords.sqlite");
        LockTimer timer;
        sqlite3_trace_v2(db->handle(), SQLITE_TRACE_PROFILE, traceLock, &timer);
        resetPeakMemory();
        state.ResumeTiming();

        auto summary = AstroImport::run(source, *db, work.path, std::nullopt, [](const std::string&) {});

        state.PauseTiming();
        rankRows = summary.rankRows;
        lockMs += std::chrono::duration<double, std::milli>(timer.held).count();
        peakMiB = std::max(peakMiB, peakMemoryMiB());
        db.reset();
        state.ResumeTiming();
    }
    state.counters["lock_ms"] = benchmark::Counter(lockMs, benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = peakMiB;
    state.counters["rank_rows"] = static_cast<double>(rankRows);
}

}  // namespace

BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AstroImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
