// One rank-check cycle of the keywords screen on a 5,000-keyword board:
// the "list" request over a generated database, decoding its reply,
// deriving the board, the flash diff against the board before, refiltering
// with the default sort and resetting the table's model. Each step is its
// own case; parsing the reply's JSON is the baseline they are read against.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "RankFixture.h"
#include "boards/keywords/KWDerived.h"
#include "boards/keywords/KeywordsController.h"
#include "boards/keywords/widgets/KeywordTable.h"
#include "engine/Engine.h"
#include "engine/EngineDatabase.h"
#include "feeds/FeedRecord.h"

namespace {

const std::filesystem::path& fixture() {
    static const std::filesystem::path path = RankFixture::board(5000, 90);
    return path;
}

const std::string& reply() {
    static const std::string bytes = [] {
        EngineDatabase db(fixture());
        return Engine::run({"list", RankFixture::kBoardApp, "us"}, &db);
    }();
    return bytes;
}

// The board as it was before the check: every rank one worse, so each row flashes.
const KWDerived& before() {
    static const KWDerived derived = [] {
        KWBoard board = FeedRecord::decodeJson<KWBoard>(reply());
        for (auto& term : *board.terms)
            if (term.rank) *term.rank += 1;
        return KWDerived(board);
    }();
    return derived;
}

const std::vector<KWSort> kDefaultSort = {{KWSort::Key::pop, false}};

void ParseOnly(benchmark::State& state) {
    reply();
    for (auto _ : state) benchmark::DoNotOptimize(FeedRecord::parse(reply()));
    state.SetLabel(std::to_string(reply().size() / 1024) + " KiB");
}
BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond);

void List(benchmark::State& state) {
    EngineDatabase db(fixture());
    for (auto _ : state) benchmark::DoNotOptimize(Engine::run({"list", RankFixture::kBoardApp, "us"}, &db));
}
BENCHMARK(List)->Unit(benchmark::kMillisecond);

void Decode(benchmark::State& state) {
    reply();
    for (auto _ : state) benchmark::DoNotOptimize(FeedRecord::decodeJson<KWBoard>(reply()));
}
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);

void Derive(benchmark::State& state) {
    const KWBoard board = FeedRecord::decodeJson<KWBoard>(reply());
    for (auto _ : state) {
        KWDerived derived(board);
        benchmark::DoNotOptimize(derived.stats.tracked);
    }
    state.SetLabel(std::to_string(board.terms->size()) + " keywords");
}
BENCHMARK(Derive)->Unit(benchmark::kMillisecond);

void FlashDiff(benchmark::State& state) {
    const KWDerived next(FeedRecord::decodeJson<KWBoard>(reply()));
    std::size_t flashed = 0;
    for (auto _ : state) {
        // The screen reads both boards' ranks from their rows for the diff.
        auto flashes = KeywordsController::flashesBetween(before().tracked(), next.tracked());
        flashed = flashes.size();
        benchmark::DoNotOptimize(flashes);
    }
    state.SetLabel(std::to_string(flashed) + " flashes");
}
BENCHMARK(FlashDiff)->Unit(benchmark::kMillisecond);

void Refilter(benchmark::State& state) {
    const KWDerived next(FeedRecord::decodeJson<KWBoard>(reply()));
    for (auto _ : state) benchmark::DoNotOptimize(next.shown("", "", kDefaultSort));
}
BENCHMARK(Refilter)->Unit(benchmark::kMillisecond);

// New ranks on the same keywords, alternating between the two boards.
void ModelReset(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const KWDerived next(FeedRecord::decodeJson<KWBoard>(reply()));
    const KWRowList rows[2] = {before().shown("", "", kDefaultSort), next.shown("", "", kDefaultSort)};
    KeywordTableModel model;
    model.setRows(rows[0]);
    int turn = 1;
    for (auto _ : state) {
        model.setRows(rows[turn]);
        turn = 1 - turn;
    }
    state.SetLabel(std::to_string(model.rowCount()) + " rows");
}
BENCHMARK(ModelReset)->Unit(benchmark::kMillisecond);

}  // namespace
