// The tool server under load: pipelined pings while a slow call is in flight
// (against the same pings alone), and one 5 MB list_keywords reply.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "headless/MCPServer.h"

// The replaced operators pair malloc with free; GCC, seeing only inlined
// new and delete expressions, warns about a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Heap in use and its peak, so that a reply's memory cost can be reported.
std::atomic<std::int64_t> heapNow{0}, heapPeak{0};

// Adds a block to the running total and raises the peak if this total passes it. `fetch_add`
// returns the total before the addition, so `bytes` is added again to get this thread's own total.
// A failed exchange reloads `peak`, so the loop ends as soon as another thread has recorded a
// higher one.
void noteAllocation(std::int64_t bytes) {
    std::int64_t now = heapNow.fetch_add(bytes) + bytes;
    std::int64_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

// Counts the block's usable size, not the size asked for, because `delete` can ask malloc for the
// same figure from the pointer alone; both sides then cancel out exactly. A zero-byte request
// becomes one byte, so a null from malloc means failure only.
void* operator new(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    noteAllocation(static_cast<std::int64_t>(malloc_usable_size(block)));
    return block;
}

void operator delete(void* pointer) noexcept {
    if (!pointer) return;
    heapNow.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(pointer)));
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace {

using Clock = std::chrono::steady_clock;
using MCPServer::Value;

std::string ping(int id) { return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})" "\n"; }

// Sends 1,000 pings at once, optionally behind a call that stays in flight
// until every ping has been answered; reports the latency percentiles.
void pipelinedPings(benchmark::State& state) {
    const bool withSlowCall = state.range(0) != 0;
    constexpr int kPings = 1000;
    std::vector<double> latencies;
    for (auto _ : state) {
        // Made anew for each iteration, since a promise can be fulfilled only once.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        MCPServer::Tool slow;
        slow.name = "slow";
        slow.run = [&](const MCPServer::Input&) {
            released.wait();
            return Value{{"ok", true}};
        };
        std::vector<MCPServer::Tool> tools{slow};
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) std::abort();
        auto serving = std::async(std::launch::async, [&] {
            int status = MCPServer::serve(in[0], out[1], tools);
            // Ends the read loop below: while a write end of this pipe stays open, `read` waits
            // instead of reporting the end.
            close(out[1]);
            return status;
        });

        std::string input;
        if (withSlowCall) input += R"({"jsonrpc":"2.0","id":"slow","method":"tools/call","params":{"name":"slow"}})" "\n";
        for (int i = 0; i < kPings; ++i) input += ping(i);
        auto sent = Clock::now();
        // Written from its own thread so that replies are drained meanwhile; otherwise both pipes
        // could fill and each side would wait for the other. A write may take only part of the
        // input, hence the loop.
        std::thread writer([&] {
            for (std::size_t done = 0; done < input.size();)
                done += static_cast<std::size_t>(write(in[1], input.data() + done, input.size() - done));
            close(in[1]);
        });

        int answered = 0;
        std::string buffer;
        char chunk[65536];
        while (true) {
            ssize_t n = read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            // One time for the whole chunk: replies that arrive together share a latency, counted
            // from before the first byte was sent.
            auto now = Clock::now();
            buffer.append(chunk, static_cast<std::size_t>(n));
            // Takes off whole lines only; a reply cut by the chunk's end stays in `buffer` until
            // the next read completes it.
            for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
                // Relies on the slow call's reply starting with its id, 12 characters long. Were
                // it taken for a ping, the count would end at 1,001 and the run be reported as
                // failed.
                bool isPing = buffer.compare(0, 12, R"({"id":"slow")") != 0;
                buffer.erase(0, end + 1);
                if (!isPing) continue;
                latencies.push_back(std::chrono::duration<double, std::micro>(now - sent).count());
                // The slow call returns only now, so a server that finished it before answering
                // pings would hang here.
                if (++answered == kPings) release.set_value();
            }
        }
        writer.join();
        if (serving.get() != 0 || answered != kPings) state.SkipWithError("not every ping was answered");
        close(in[0]);
        close(out[0]);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        // Over the pings of all iterations together: of 1,000 sorted latencies, these are entries
        // 500 and 990.
        state.counters["p50_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    }
    state.SetItemsProcessed(state.iterations() * kPings);
}
// Real time, because the serving happens on other threads, whose CPU time the main thread's clock
// would miss.
BENCHMARK(pipelinedPings)->Arg(0)->Arg(1)->ArgName("slow_call")->UseRealTime()->Unit(benchmark::kMillisecond);

// A list_keywords reply of about 5 MB: turned into its reply line and written.
void bigListReply(benchmark::State& state) {
    Value terms = Value::array();
    std::string history(120, '5');
    // About 190 bytes a keyword: 27,000 of them make 5 MB.
    for (int j = 0; j < 27'000; ++j)
        terms.push_back({{"term", "keyword number " + std::to_string(j)},
                             {"rank", j % 200},
                             {"pop", 5 + j % 95},
                             {"history", history},
                             {"note", nullptr},
                         {"tags", {"fav"}}});
    Value reply = {{"ok", true}, {"terms", terms}};
    // Stands in for the engine with the prepared reply, so no database work is timed; each call
    // copies it, which counts towards time and heap.
    auto tools = MCPServer::catalogue({[&](const Engine::Command&) { return reply; }, nullptr});
    const std::string line =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_keywords","arguments":{"app_id":"1"}}})";
    FILE* sink = std::fopen("/dev/null", "w");
    std::size_t bytes = 0;
    std::int64_t extra = 0;
    for (auto _ : state) {
        std::int64_t before = heapNow.load();
        // The peak restarts from the present total, leaving out the prepared reply and earlier
        // iterations.
        heapPeak.store(before);
        auto handled = MCPServer::handle(line, tools);
        std::string out = handled.call();
        std::fwrite(out.data(), 1, out.size(), sink);
        bytes = out.size();
        extra = std::max(extra, heapPeak.load() - before);
    }
    std::fclose(sink);
    state.counters["reply_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(extra) / 1e6;
    state.counters["peak_per_reply_byte"] = static_cast<double>(extra) / static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(bigListReply)->Unit(benchmark::kMillisecond);

}  // namespace
