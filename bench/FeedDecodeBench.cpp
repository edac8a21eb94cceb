// Decoding the largest feed replies: a 2,000-term "list" reply with 30
// history points per term and a 500-review feed. Parsing alone is the
// baseline; "peak_MiB" is the most memory held at once during one decode
// beyond what was held before. The runner case adds the pool, the envelope
// check and the hand-over to the GUI thread, which moves the record.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <QCoreApplication>
#include <QEventLoop>

#include "engine/EngineJson.h"
#include "feeds/AppRecords.h"
#include "feeds/FeedRunner.h"
#include "feeds/FixtureProducer.h"
#include "feeds/ListingRecords.h"

namespace {

// Bytes in blocks now held through operator new, and the highest such sum since measure() last set
// it. Both are atomic because pool threads allocate too.
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

// Adds the block's usable size, which can exceed the size asked for, then raises the peak. When
// another thread changes the peak first, the exchange fails and reloads it: with now at 500 and a
// peak of 300 that has just become 600, the loop ends and 600 stays.
void allocated(void* block) {
    long long now = liveBytes += static_cast<long long>(malloc_usable_size(block));
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

// Subtracts the same usable size that allocated() added, so the sum balances. It must run before
// the block is freed, while its size can still be read.
void released(void* block) { liveBytes -= static_cast<long long>(malloc_usable_size(block)); }

}  // namespace

// Replacement allocation functions must stand at global scope, hence the break in the unnamed
// namespace. They count allocations of the entire program made through these forms, but not memory
// that a library takes straight from malloc.
void* operator new(std::size_t size) {
    // malloc(0) may return null, while operator new must return a real pointer even for size zero.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    allocated(block);
    return block;
}
// The array forms forward to the single forms, so each block is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept {
    if (!block) return;
    released(block);
    std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
// The size passed in is ignored, because the count uses the block's usable size rather than the
// requested one.
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }

namespace {

// Optional fields switch between values and nulls at different periods, so decoding takes both
// paths throughout the list.
std::string listReply() {
    Engine::Value terms = Engine::Value::array();
    for (int i = 0; i < 2000; ++i) {
        Engine::Value history = Engine::Value::array();
        for (int d = 0; d < 30; ++d) {
            // A rank is missing wherever i + d is a multiple of 11: term 3 has null at d = 8 and
            // rank 13 at d = 9.
            Engine::Value rank = (i + d) % 11 ? Engine::Value(1 + (i + d) % 180) : Engine::Value(nullptr);
            // Days run from 10 to 28 and then start again, so d = 19 repeats the day of d = 0.
            history.push_back({{"day", "2026-02-" + std::to_string(10 + d % 19)}, {"rank", rank}});
        }
        terms.push_back({{"term", "keyword phrase " + std::to_string(i)},
                         {"source", "manual"},
                         {"popularity",
                          {{"month", "2026-03-01"}, {"pop100", 5 + i % 90}, {"pop5", nullptr}, {"genres", nullptr},
                           {"source", "console"}, {"measured", true}}},
                         {"tags", i % 3 ? Engine::Value::array() : Engine::Value::array({"core", "seasonal"})},
                         {"rank", 1 + i % 180},
                         {"rank_day", "2026-03-10"},
                         {"rank_7d", i % 4 ? Engine::Value(2 + i % 150) : Engine::Value(nullptr)},
                         {"history", history},
                         {"difficulty", 12.5 + i % 80},
                         {"difficulty_model", 11.0 + i % 80},
                         {"note", i % 9 ? Engine::Value(nullptr) : Engine::Value("check again in spring")},
                         {"leader", "Leading App " + std::to_string(i % 40)}});
    }
    return Engine::json({{"ok", true},
                         {"app_id", "1234567890"},
                         {"cc", "us"},
                         {"popularity_month", "2026-03-01"},
                         {"stale", {{"newest_rank_day", "2026-03-10"}, {"age_days", 0}, {"is_stale", false}}},
                         {"terms", terms}});
}

// Each body has 40 words drawn from 97 different ones. Every fourth review has a reply, and its
// reply state is set under the same condition, so the two are both present or both null.
std::string reviewsReply() {
    Engine::Value reviews = Engine::Value::array();
    for (int i = 0; i < 500; ++i) {
        std::string body;
        for (int w = 0; w < 40; ++w) body += "word" + std::to_string((i * 7 + w) % 97) + " ";
        reviews.push_back({{"id", "review-" + std::to_string(i)},
                           {"app_id", std::to_string(100000 + i % 6)},
                           {"app", "App " + std::to_string(i % 6)},
                           {"slug", std::to_string(100000 + i % 6)},
                           {"stars", 1 + i % 5},
                           {"title", "Title of review " + std::to_string(i)},
                           {"body", body},
                           {"cc", "us"},
                           {"date", "2026-03-" + std::to_string(10 + i % 19)},
                           {"topic", i % 2 ? "praise" : "bug"},
                           {"reply", i % 4 ? Engine::Value(nullptr) : Engine::Value("Thanks for writing!")},
                           {"reply_state", i % 4 ? Engine::Value(nullptr) : Engine::Value("PUBLISHED")}});
    }
    return Engine::json({{"ok", true}, {"reviews", reviews}, {"errors", Engine::Value::array()}});
}

// Built on first use and kept. Callers pass its size to measure(), so the building is over before
// timing starts, and the text is already part of the memory held before each run.
const std::string& listBytes() {
    static const std::string bytes = listReply();
    return bytes;
}

const std::string& reviewBytes() {
    static const std::string bytes = reviewsReply();
    return bytes;
}

// Runs the body once per iteration and keeps the largest rise in held memory over all of them. If
// 40 MiB are held before and the peak reaches 55, that run counts as 15. Allocations by other
// threads during the body are included.
template <class Body>
void measure(benchmark::State& state, std::size_t bytes, Body body) {
    long long peak = 0;
    for (auto _ : state) {
        long long before = liveBytes.load();
        // The peak only ever rises in allocated(), so it is brought back to the current level
        // here; otherwise an earlier, larger run would hide this one.
        peakBytes = before;
        body();
        peak = std::max(peak, peakBytes.load() - before);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["reply_MiB"] = static_cast<double>(bytes) / (1 << 20);
}

void BM_ParseListBaseline(benchmark::State& state) {
    measure(state, listBytes().size(), [] { benchmark::DoNotOptimize(FeedRecord::parse(listBytes())); });
}
BENCHMARK(BM_ParseListBaseline)->Unit(benchmark::kMillisecond);

// Same bytes as the parsing baseline above, so the difference between the two is the cost of
// building the typed record.
void BM_DecodeList(benchmark::State& state) {
    measure(state, listBytes().size(), [] { benchmark::DoNotOptimize(FeedRecord::decodeJson<KWList>(listBytes())); });
}
BENCHMARK(BM_DecodeList)->Unit(benchmark::kMillisecond);

void BM_ParseReviewsBaseline(benchmark::State& state) {
    measure(state, reviewBytes().size(), [] { benchmark::DoNotOptimize(FeedRecord::parse(reviewBytes())); });
}
BENCHMARK(BM_ParseReviewsBaseline)->Unit(benchmark::kMillisecond);

void BM_DecodeReviews(benchmark::State& state) {
    measure(state, reviewBytes().size(),
            [] { benchmark::DoNotOptimize(FeedRecord::decodeJson<ReviewsFeed>(reviewBytes())); });
}
BENCHMARK(BM_DecodeReviews)->Unit(benchmark::kMillisecond);

// The whole road on the GUI side: pool, envelope, decode, hand-over.
void BM_RunListToGuiThread(benchmark::State& state) {
    // The library may call this function several times to settle the iteration count, but a
    // process may have only one application object, so it is static, as are the arguments it
    // refers to.
    static int argc = 1;
    static char name[] = "FeedDecodeBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    FeedErrors ring;
    // The engine is replaced by a function that ignores the command and returns the prepared
    // reply, so no engine work enters the time.
    FeedRunner runner([](const Engine::Command&) { return listBytes(); }, std::make_shared<FixtureProducer>(), ring);
    measure(state, listBytes().size(), [&] {
        QEventLoop loop;
        QObject context;
        // Stays 0 if the run fails, which the check after the loop then reports.
        std::size_t terms = 0;
        Feed::deliver(
            runner.run<KWList>({"list", "1234567890", "us"}, "kw_engine.py"), &context,
            [&](KWList list) {
                terms = list.terms->size();
                loop.quit();
            },
            [&](std::exception_ptr) { loop.quit(); });
        // Blocks until one of the two callbacks quits the loop. The error callback must quit as
        // well, or a failed run would wait here for ever.
        loop.exec();
        if (terms != 2000) state.SkipWithError("the list did not arrive");
    });
}
// Part of the work happens on pool threads, which this thread's CPU time would miss, so wall time
// is used.
BENCHMARK(BM_RunListToGuiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
