// The keywords board at its largest: a 5,000-term "list" reply with 90
// history points per term. Parsing the JSON alone is the baseline of the
// decode-and-derive case; the keystroke case filters and sorts the derived
// board once per typed letter of a query, which must stay within a frame.

#include <benchmark/benchmark.h>

#include <string>

#include "boards/keywords/KWDerived.h"
#include "feeds/FeedRecord.h"

namespace {

std::string listReply() {
    const KWBoard sample = KWSample::board(5000, true);
    Engine::Value reply = FeedRecord::encode(sample);
    for (auto& term : reply["terms"]) {
        Engine::Value history = Engine::Value::array();
        for (int day = 0; day < 90; ++day) {
            const int rank = term["rank"].get<int>() + day % 7;
            const Engine::Value point = day % 11 == 0 ? Engine::Value() : Engine::Value(rank);
            history.push_back({{"day", "2026-08-" + std::to_string(10 + day)}, {"rank", point}});
        }
        term["history"] = std::move(history);
    }
    return reply.dump();
}

const std::string& reply() {
    static const std::string bytes = listReply();
    return bytes;
}

void ParseOnly(benchmark::State& state) {
    reply();  // built once, outside the timing
    for (auto _ : state) benchmark::DoNotOptimize(FeedRecord::parse(reply()));
    state.SetLabel(std::to_string(reply().size() / 1024) + " KiB");
}
BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond);

void DecodeAndDerive(benchmark::State& state) {
    reply();
    for (auto _ : state) {
        KWDerived derived(FeedRecord::decodeJson<KWBoard>(reply()));
        benchmark::DoNotOptimize(derived.stats.tracked);
    }
}
BENCHMARK(DecodeAndDerive)->Unit(benchmark::kMillisecond);

// "spanish verbs 12" typed letter by letter, sorted by popularity then rank.
void ShownPerKeystroke(benchmark::State& state) {
    const KWDerived derived(FeedRecord::decodeJson<KWBoard>(reply()));
    const std::string query = "spanish verbs 12";
    const std::vector<KWSort> sort = {{KWSort::Key::pop, false}, {KWSort::Key::rank, true}};
    std::size_t typed = 0;
    for (auto _ : state) {
        typed = typed % query.size() + 1;
        benchmark::DoNotOptimize(derived.shown(query.substr(0, typed), "", sort));
    }
}
BENCHMARK(ShownPerKeystroke)->Unit(benchmark::kMicrosecond);

// The widest case: no filter, every row sorted.
void ShownAllSorted(benchmark::State& state) {
    const KWDerived derived(FeedRecord::decodeJson<KWBoard>(reply()));
    const std::vector<KWSort> sort = {{KWSort::Key::delta, false}, {KWSort::Key::term, true}};
    for (auto _ : state) benchmark::DoNotOptimize(derived.shown("", "", sort));
}
BENCHMARK(ShownAllSorted)->Unit(benchmark::kMicrosecond);

}  // namespace
