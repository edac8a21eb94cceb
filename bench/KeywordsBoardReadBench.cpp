// The keywords board of one app read in process, at 2,000 and 10,000
// tracked keywords ranked daily for a year: the record built straight from
// the engine's rows and derived into the screen's rows, against the road
// through the reply's text (written, parsed, decoded, derived) and against
// the whole "ostralyn --engine list" process on the same database (the
// baseline). Counters give the ratios to the process's time, and the
// memory the screen keeps per keyword (its controller and table, the
// record gone) against the reply's bytes per keyword.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <map>

#include <QApplication>

#include "RankFixture.h"
#include "WholeProcess.h"
#include "boards/keywords/KWDerived.h"
#include "boards/keywords/KeywordsController.h"
#include "boards/keywords/RankChecker.h"
#include "boards/keywords/widgets/KeywordTable.h"
#include "engine/Engine.h"
#include "engine/EngineDatabase.h"
#include "feeds/FeedRecord.h"
#include "feeds/FeedRunner.h"
#include "feeds/KWListReader.h"

namespace {

const Engine::Command& command() {
    static const Engine::Command list{"list", RankFixture::kBoardApp, "us"};
    return list;
}

const std::filesystem::path& fixture(int keywords) {
    static const std::filesystem::path small = RankFixture::board(2000, 365);
    static const std::filesystem::path large = RankFixture::board(10000, 365);
    return keywords <= 2000 ? small : large;
}

// The settings the screen reads and whatever the engine's process keeps
// live in a private folder, from the start; widgets draw off screen.
const bool kPrivateHome = [] {
    static const std::string home = (RankFixture::folder() / "home").string();
    std::filesystem::create_directories(home);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        setenv(name, home.c_str(), 1);
    std::filesystem::permissions(home, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();

QApplication& application() {
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

double processSeconds(int keywords) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(WholeProcess::seconds([&] {
            WholeProcess::run({WholeProcess::ostralyn(), "--engine", "list", RankFixture::kBoardApp, "us", "--db",
                               fixture(keywords).string()});
        }));
    return WholeProcess::median(runs);
}

std::size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The process baseline of each size, measured once.
double baseline(int keywords) {
    static std::map<int, double> measured;
    auto found = measured.find(keywords);
    if (found == measured.end()) found = measured.emplace(keywords, processSeconds(keywords)).first;
    return found->second;
}

void report(benchmark::State& state, double seconds) {
    const double process = baseline(static_cast<int>(state.range(0)));
    state.counters["process_ms"] = process * 1000;
    state.counters["to_process"] = seconds / process;
}

void Process(benchmark::State& state) {
    const int keywords = static_cast<int>(state.range(0));
    fixture(keywords);
    std::vector<double> runs;
    for (auto _ : state)
        runs.push_back(WholeProcess::seconds([&] {
            WholeProcess::run({WholeProcess::ostralyn(), "--engine", "list", RankFixture::kBoardApp, "us", "--db",
                               fixture(keywords).string()});
        }));
    report(state, WholeProcess::median(runs));
}
BENCHMARK(Process)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Times `read` over the fixture of the benchmark's size, five runs, the median.
template <class Read>
double timeRead(benchmark::State& state, Read read) {
    EngineDatabase db(fixture(static_cast<int>(state.range(0))));
    std::vector<double> runs;
    for (auto _ : state) runs.push_back(WholeProcess::seconds([&] { read(db); }));
    const double median = WholeProcess::median(runs);
    report(state, median);
    return median;
}

std::map<int, double>& directSeconds() {
    static std::map<int, double> measured;
    return measured;
}

// The record straight from the rows, then the screen's rows.
void DirectRead(benchmark::State& state) {
    directSeconds()[static_cast<int>(state.range(0))] = timeRead(state, [](EngineDatabase& db) {
        KWDerived derived(*KWListReader::read(command(), &db));
        benchmark::DoNotOptimize(derived.stats.tracked);
    });
}
BENCHMARK(DirectRead)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The road through the reply's text: written, parsed, decoded, derived.
void TextRead(benchmark::State& state) {
    const double text = timeRead(state, [](EngineDatabase& db) {
        KWDerived derived(FeedRecord::decodeJson<KWBoard>(Engine::run(command(), &db)));
        benchmark::DoNotOptimize(derived.stats.tracked);
    });
    if (auto direct = directSeconds().find(static_cast<int>(state.range(0))); direct != directSeconds().end())
        state.counters["direct_to_text"] = direct->second / text;
}
BENCHMARK(TextRead)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What the screen holds once the board is applied: the controller's state
// and the table with its model, the record itself gone; and the time the
// window's thread takes to apply it.
void HeldMemory(benchmark::State& state) {
    const int keywords = static_cast<int>(state.range(0));
    application();
    EngineDatabase db(fixture(keywords));
    const std::string reply = Engine::run(command(), &db);
    FeedRunner runner(FeedRunner::EngineCall([](const Engine::Command&) { return std::string(R"({"ok":true})"); }),
                      nullptr);
    RankChecker checker(RankFixture::kBoardApp, "us", &runner);
    double held = 0, applied = 0;
    for (auto _ : state) {
        KeywordsController::Deps deps;
        deps.feeds = &runner;
        deps.checker = &checker;
        auto controller = std::make_unique<KeywordsController>(AppRow{RankFixture::kBoardApp, "added", "Bench"}, "us",
                                                               "", std::nullopt, deps);
        auto table = std::make_unique<KeywordTable>(RankFixture::kBoardApp, "us");
        malloc_trim(0);
        const std::size_t before = heapInUse();
        std::optional<KWList> board = KWListReader::read(command(), &db);
        // What the window's thread does once the record has arrived.
        applied = WholeProcess::seconds([&] {
            controller->apply(*board, false);
            board.reset();
            table->setAllRows(controller->derived().rows);
            table->setRows(controller->rows());
        });
        malloc_trim(0);
        held = static_cast<double>(heapInUse() - before);
        benchmark::DoNotOptimize(table->tableModel().rowCount());
        table.reset();
        controller.reset();
    }
    const double perKeyword = held / keywords;
    const double replyPerKeyword = static_cast<double>(reply.size()) / keywords;
    state.counters["held_B_per_kw"] = perKeyword;
    state.counters["reply_B_per_kw"] = replyPerKeyword;
    state.counters["held_to_reply"] = perKeyword / replyPerKeyword;
    state.counters["apply_ms"] = applied * 1000;
}
BENCHMARK(HeldMemory)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
