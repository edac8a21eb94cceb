// The keyword board of one app with 2,000 keywords ranked daily for a year:
// the whole "ostralyn --engine list" process against the sqlite3 shell
// running the board's two windowed statements in their plain form (the
// baseline; target: at most half of it), and the two statement forms inside
// one process.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "RankFixture.h"
#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineJson.h"

extern char** environ;

namespace {

const std::filesystem::path& fixture() {
    static const std::filesystem::path path = RankFixture::board(2000, 365);
    return path;
}

// Runs a program with standard output discarded; standard input from a file when given.
void runProcess(const std::vector<std::string>& arguments, const std::string& input = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("could not start " + arguments.front());
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments.front() + " failed");
}

std::string executable() {
    // build/bench/RankListBench -> build/ostralyn
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "ostralyn").string();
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

double seconds(const std::function<void()>& body) {
    auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double shellBaseline() {
    static const double median = [] {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(seconds([] { runProcess({"sqlite3", fixture().string()}, shellScript()); }));
        std::sort(runs.begin(), runs.end());
        return runs[2];
    }();
    return median;
}

void BM_ListShellBaseline(benchmark::State& state) {
    fixture();
    for (auto _ : state) runProcess({"sqlite3", fixture().string()}, shellScript());
}
BENCHMARK(BM_ListShellBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ListCommand(benchmark::State& state) {
    double baseline = shellBaseline();
    double total = 0;
    for (auto _ : state)
        total += seconds([] {
            runProcess({executable(), "--engine", "list", RankFixture::kBoardApp, "us", "--db", fixture().string()});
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
