// The keyword board of one app with 2,000 and 10,000 keywords ranked daily
// for a year: the whole "ostralyn --engine list" process against the sqlite3
// shell running the cheapest SQL that reads everything the board shows (the
// baseline), the two run in turn so that both see the same machine load.
// Targets: at most 1.2 times the shell's time, and a peak memory at most
// twice the shell's at 10,000 keywords. Then the two statement forms inside
// one process, and the written board against the plain statements' board.

#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include "RankFixture.h"
#include "WholeProcess.h"
#include "engine/BoardReference.h"
#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineJson.h"

namespace {

const std::filesystem::path& fixture(int terms = 2000) {
    if (terms == 10000) {
        static const std::filesystem::path large = RankFixture::board(10000, 365);
        return large;
    }
    static const std::filesystem::path small = RankFixture::board(2000, 365);
    return small;
}

// Everything the board shows, each read in its cheapest form: the history
// and the newest result page as an index walk per keyword, then the tags,
// keywords with their notes, popularity, popularity month and freshness.
const std::string& shellScript() {
    static const std::string path = [] {
        const std::string app = "'" + RankFixture::kBoardApp + "'";
        auto file = RankFixture::folder() / "board-cheapest.sql";
        std::ofstream out(file);
        out << "SELECT t.term, r.day, r.rank FROM tracked t JOIN ranks r ON r.rowid IN\n"
               "(SELECT x.rowid FROM ranks x WHERE x.app_id=t.app_id AND x.cc=t.cc AND x.term=t.term ORDER BY x.day "
               "DESC LIMIT 30)\nWHERE t.app_id=" << app << " AND t.cc='us' ORDER BY t.term, r.day DESC;\n"
            << "SELECT t.term, s.difficulty, CASE WHEN json_valid(s.top) THEN json_extract(s.top, '$[0].name') END\n"
               "FROM tracked t JOIN serp s ON s.rowid=\n(SELECT x.rowid FROM serp x WHERE x.cc='us' AND x.term=t.term "
               "ORDER BY x.day DESC LIMIT 1)\nWHERE t.app_id=" << app << " AND t.cc='us';\n"
            << "SELECT term, tag FROM tags WHERE app_id=" << app << " AND cc='us' ORDER BY term, tag;\n"
            << "SELECT t.term, t.source, m.astro_difficulty, m.note FROM tracked t LEFT JOIN meta m ON "
               "m.app_id=t.app_id AND m.cc=t.cc AND m.term=t.term WHERE t.app_id=" << app << " AND t.cc='us' ORDER BY t.term;\n"
            << "SELECT t.term, c.day, c.pop, c.source FROM tracked t JOIN console_pop c ON c.rowid=\n(SELECT x.rowid "
               "FROM console_pop x WHERE x.cc=t.cc AND x.term=t.term ORDER BY x.day DESC LIMIT 1)\nWHERE t.app_id="
            << app << " AND t.cc='us';\n"
            << "SELECT p.term, p.month, MAX(p.pop100), MAX(p.pop5), GROUP_CONCAT(p.genre) FROM popularity p JOIN tracked t "
               "ON t.cc=p.cc AND t.term=p.term WHERE t.app_id=" << app << " AND t.cc='us' GROUP BY p.term, p.month;\n"
            << "SELECT MAX(day) FROM console_pop WHERE cc='us';\n"
            // Freshness jumps from term to term rather than walking every rank row.
            << "WITH RECURSIVE terms(term) AS (SELECT MIN(term) FROM ranks WHERE app_id=" << app << " AND cc='us'\n"
               "UNION ALL SELECT (SELECT MIN(term) FROM ranks WHERE app_id=" << app << " AND cc='us' AND "
               "term>terms.term) FROM terms WHERE term IS NOT NULL)\nSELECT MAX((SELECT MAX(day) FROM ranks WHERE "
               "app_id=" << app << " AND cc='us' AND term=terms.term)) FROM terms WHERE term IS NOT NULL;\n";
        return file.string();
    }();
    return path;
}

void BM_ListShellBaseline(benchmark::State& state) {
    fixture();
    for (auto _ : state) WholeProcess::run({"sqlite3", fixture().string()}, shellScript());
}
BENCHMARK(BM_ListShellBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// The command and the shell in alternate pairs; medians of the times, the
// largest peak of each.
void BM_ListCommand(benchmark::State& state) {
    const int terms = static_cast<int>(state.range(0));
    const std::string database = fixture(terms).string();
    auto command = [&](const std::string& app) {
        return std::vector<std::string>{WholeProcess::ostralyn(), "--engine", "list", app, "us", "--db", database};
    };
    const std::vector<std::string> shell{"sqlite3", database};
    std::vector<double> runs, baseline;
    for (auto _ : state) {
        runs.push_back(WholeProcess::seconds([&] { WholeProcess::run(command(RankFixture::kBoardApp)); }));
        baseline.push_back(WholeProcess::seconds([&] { WholeProcess::run(shell, shellScript()); }));
    }
    // A board with no keywords: what the process takes to start and answer.
    const long startKiB = WholeProcess::peakKiB(command("9"));
    const long peakKiB = WholeProcess::peakKiB(command(RankFixture::kBoardApp));
    const long shellKiB = WholeProcess::peakKiB(shell, shellScript());
    EngineDatabase db(database);
    const double replyKiB = static_cast<double>(Engine::listText(db, RankFixture::kBoardApp, "us").size() + 1) / 1024;
    const double median = WholeProcess::median(runs), shellMedian = WholeProcess::median(baseline);
    state.counters["baseline_ms"] = shellMedian * 1000;
    state.counters["median_ms"] = median * 1000;
    state.counters["ratio"] = median / shellMedian;
    state.counters["target_ratio"] = 1.2;
    state.counters["reply_MiB"] = replyKiB / 1024;
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
    state.counters["start_MiB"] = static_cast<double>(startKiB) / 1024;
    state.counters["shell_peak_MiB"] = static_cast<double>(shellKiB) / 1024;
    state.counters["memory_ratio"] = static_cast<double>(peakKiB) / static_cast<double>(shellKiB);
    state.counters["target_memory_ratio"] = 2;
}
BENCHMARK(BM_ListCommand)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// The board in one process with either statement form; same_reply checks
// that both give, byte for byte, the board of the plain statements read
// through the generic row layer.
void BM_ListInProcess(benchmark::State& state) {
    EngineDatabase db(fixture());
    const auto& statements = state.range(0) ? Engine::indexedBoardStatements() : Engine::plainBoardStatements();
    state.SetLabel(state.range(0) ? "indexed" : "plain");
    const bool same = Engine::listText(db, RankFixture::kBoardApp, "us", statements) ==
                      BoardReference::text(db, RankFixture::kBoardApp, "us", Engine::plainBoardStatements());
    for (auto _ : state) benchmark::DoNotOptimize(Engine::listText(db, RankFixture::kBoardApp, "us", statements));
    state.counters["same_reply"] = same ? 1 : 0;
}
BENCHMARK(BM_ListInProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Each windowed statement alone, plain and indexed, with its query plan as the label.
void BM_BoardStatement(benchmark::State& state) {
    EngineDatabase db(fixture());
    const auto& statements = state.range(1) ? Engine::indexedBoardStatements() : Engine::plainBoardStatements();
    bool history = state.range(0) == 0;
    const std::string& sql = history ? statements.history : statements.pages;
    EngineDatabase::Params params = history ? EngineDatabase::Params{RankFixture::kBoardApp, "us"}
                                            : EngineDatabase::Params{"us", RankFixture::kBoardApp, "us"};
    std::string plan;
    for (auto& row : db.query("EXPLAIN QUERY PLAN " + sql, params))
        plan += (plan.empty() ? "" : "; ") + row[3].get<std::string>();
    state.SetLabel(std::string(history ? "history " : "pages ") + (state.range(1) ? "indexed: " : "plain: ") + plan);
    std::size_t rows = 0;
    for (auto _ : state) rows = db.query(sql, params).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_BoardStatement)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
