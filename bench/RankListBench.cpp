// The keyword board of one app with 2,000 keywords ranked daily for a year:
// the whole "ostralyn --engine list" process against the sqlite3 shell
// running the board's two windowed statements in their plain form (the
// baseline; target: at most half of it), and the two statement forms inside
// one process.

#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include "RankFixture.h"
#include "WholeProcess.h"
#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineJson.h"

namespace {

const std::filesystem::path& fixture() {
    static const std::filesystem::path path = RankFixture::board(2000, 365);
    return path;
}

// The statement with each "?" replaced, in order, by a quoted literal.
std::string literal(const std::string& sql, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (char c : sql) {
        if (c == '?' && next < values.size()) out += "'" + values[next++] + "'";
        else out += c;
    }
    return out;
}

const std::string& shellScript() {
    static const std::string path = [] {
        const auto& plain = Engine::plainBoardStatements();
        auto file = RankFixture::folder() / "board-statements.sql";
        std::ofstream out(file);
        out << literal(plain.history, {RankFixture::kBoardApp, "us"}) << ";\n"
            << literal(plain.pages, {"us", RankFixture::kBoardApp, "us"}) << ";\n";
        return file.string();
    }();
    return path;
}

double shellBaseline() {
    static const double median = [] {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(WholeProcess::seconds([] { WholeProcess::run({"sqlite3", fixture().string()}, shellScript()); }));
        return WholeProcess::median(runs);
    }();
    return median;
}

void BM_ListShellBaseline(benchmark::State& state) {
    fixture();
    for (auto _ : state) WholeProcess::run({"sqlite3", fixture().string()}, shellScript());
}
BENCHMARK(BM_ListShellBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ListCommand(benchmark::State& state) {
    double baseline = shellBaseline();
    double total = 0;
    for (auto _ : state)
        total += WholeProcess::seconds([] {
            WholeProcess::run(
                {WholeProcess::ostralyn(), "--engine", "list", RankFixture::kBoardApp, "us", "--db", fixture().string()});
        });
    double mean = total / static_cast<double>(state.iterations());
    state.counters["baseline_ms"] = baseline * 1000;
    state.counters["ratio"] = mean / baseline;
    state.counters["target_ratio"] = 0.5;
}
BENCHMARK(BM_ListCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The board in one process with either statement form; same_reply checks the replies match byte for byte.
void BM_ListInProcess(benchmark::State& state) {
    EngineDatabase db(fixture());
    const auto& statements = state.range(0) ? Engine::indexedBoardStatements() : Engine::plainBoardStatements();
    state.SetLabel(state.range(0) ? "indexed" : "plain");
    static const bool same = [&] {
        return Engine::json(Engine::list(db, RankFixture::kBoardApp, "us", Engine::indexedBoardStatements())) ==
               Engine::json(Engine::list(db, RankFixture::kBoardApp, "us", Engine::plainBoardStatements()));
    }();
    for (auto _ : state) benchmark::DoNotOptimize(Engine::list(db, RankFixture::kBoardApp, "us", statements));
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
