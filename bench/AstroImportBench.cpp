// The Astro import of a large database (20 apps, 5,000 keywords, 2 million
// rank points): total time, how long the write lock is held, peak memory.
// Baselines: copying the same file once, which every import does first, and
// the bare ATTACH + INSERT … SELECT of the same rank rows through SQLite's
// default page cache (target: the whole import at most 0.6 of it).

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
#include "import/AstroSchema.h"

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
// (A deferred BEGIN that only fills temporary tables takes no write lock.)
struct LockTimer {
    Clock::time_point begun;
    bool holding = false;
    Clock::duration held{};
};

int traceLock(unsigned, void* context, void* statement, void*) {
    auto* timer = static_cast<LockTimer*>(context);
    std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql == "BEGIN IMMEDIATE") timer->begun = Clock::now(), timer->holding = true;
    if (timer->holding && (sql == "COMMIT" || sql == "ROLLBACK")) {
        timer->held += Clock::now() - timer->begun;
        timer->holding = false;
    }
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

// The same rank rows straight from Astro's tables into a fresh keyword database.
double bareInsertMs() {
    static const double ms = [] {
        Folder work;
        EngineDatabase db(work.path / "keywords.sqlite");
        db.query("ATTACH ? AS astro", {(fixture().path / "Model.sqlite").string()});
        auto start = Clock::now();
        db.script("INSERT OR IGNORE INTO ranks SELECT " + AstroImport::localDay("p.ZDATE") +
                  ", CAST(a.ZAPPID AS TEXT), lower(trim(k.ZSTORE)), lower(k.ZTEXT), p.ZRANKING, NULL\n"
                  "FROM astro.ZDATAPOINT p JOIN astro.ZKEYWORD k ON k.Z_PK = p.ZKEYWORD\n"
                  "JOIN astro.ZAPPLICATION a ON a.Z_PK = k.ZAPPLICATION WHERE p.ZDATE IS NOT NULL");
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }();
    return ms;
}

void BM_BareInsertBaseline(benchmark::State& state) {
    for (auto _ : state) state.counters["ms"] = bareInsertMs();
}

void BM_AstroImport(benchmark::State& state) {
    const double baselineMs = bareInsertMs();
    const fs::path source = fixture().path / "Model.sqlite";
    double lockMs = 0, peakMiB = 0, importMs = 0;
    std::int64_t rankRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Folder work;
        auto db = std::make_unique<EngineDatabase>(work.path / "keywords.sqlite");
        LockTimer timer;
        sqlite3_trace_v2(db->handle(), SQLITE_TRACE_PROFILE, traceLock, &timer);
        resetPeakMemory();
        state.ResumeTiming();

        auto began = Clock::now();
        auto summary = AstroImport::run(source, *db, work.path, std::nullopt, [](const std::string&) {});
        importMs += std::chrono::duration<double, std::milli>(Clock::now() - began).count();

        state.PauseTiming();
        rankRows = summary.rankRows;
        lockMs += std::chrono::duration<double, std::milli>(timer.held).count();
        peakMiB = std::max(peakMiB, peakMemoryMiB());
        db.reset();
        state.ResumeTiming();
    }
    // The lock as the import held it before its rank rows went in key order
    // through a cache of their own, measured on the build machine.
    constexpr double kEarlierLockMs = 17818;
    const double runs = static_cast<double>(state.iterations());
    state.counters["lock_ms"] = benchmark::Counter(lockMs, benchmark::Counter::kAvgIterations);
    state.counters["lock_vs_earlier"] = lockMs / runs / kEarlierLockMs;
    state.counters["target_lock_vs_earlier"] = 0.6;
    state.counters["bare_insert_ms"] = baselineMs;
    state.counters["import_ms"] = importMs / runs;
    state.counters["ratio"] = importMs / runs / baselineMs;
    state.counters["target_ratio"] = 0.6;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["rank_rows"] = static_cast<double>(rankRows);
}

}  // namespace

BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareInsertBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AstroImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
