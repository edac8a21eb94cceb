// Keyword research against a fake App Store whose every answer takes a fixed
// latency: "competitors" on a keyword whose leading apps yield 250 phrases,
// and "suggest" for an app with 500 tracked keywords. Pauses go through a
// clock that does not sleep, so the time beyond requests x latency is the
// engine's own cost ("own_ms" per run), beside the requests and statements.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/EngineDatabase.h"
#include "engine/EngineResearch.h"
#include "fakes/FakeAppStore.h"
#include "fakes/FakeClock.h"

namespace {

using Fakes::Answer;
using Fakes::FakeAppStore;
// Serves twice: delayed() puts it on each answer and measure() subtracts it per request, so both
// must use the same value for own_ms to mean anything.
constexpr std::chrono::milliseconds kLatency{5};

// An empty list gives no ids, and an empty part between two commas is kept as an empty id.
std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> ids;
    std::stringstream in(list);
    for (std::string id; std::getline(in, id, ',');) ids.push_back(id);
    return ids;
}

// Every handler in Setup must answer through this, because measure() subtracts the latency for
// each request, delayed or not.
Answer delayed(Answer answer) {
    answer.delay = kLatency;
    return answer;
}

// Words in separate segments: k words give k^2 phrases.
std::string words(char first, int count) {
    // words('a', 3) gives "qaa | qab | qac". The first letter keeps the words of different apps
    // apart.
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(i ? " | " : "") + "q" + first + char('a' + i);
    return text;
}

class Setup {
public:
    Setup() {
        char folder[] = "/tmp/ostralyn-research-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern has to be a writable array.
        dir_ = mkdtemp(folder);
        db = std::make_unique<EngineDatabase>(dir_ / "keywords.sqlite");
        setenv("VT_STORE_ENDPOINT", store.endpoint().c_str(), 1);
        store.handle(FakeAppStore::kSearch, [](const Fakes::Request&) { return delayed(FakeAppStore::search({{"1", "2", "3"}})); });
        store.handle(FakeAppStore::kLookup,
                     [](const Fakes::Request& r) { return delayed(FakeAppStore::lookup(split(r.value("id")))); });
        store.handle(FakeAppStore::kLockup, [](const Fakes::Request& r) {
            Engine::Value records = Engine::Value::object();
            for (const auto& id : split(r.value("id"))) {
                // By the k^2 rule of words(), the names of apps 1 and 2 give 225 + 25 = 250
                // phrases. The ids come from the fixed search answer above.
                if (id == "1") records[id] = {{"name", words('a', 15)}, {"subtitle", ""}};
                else if (id == "2") records[id] = {{"name", words('b', 5)}, {"subtitle", "Qca"}};
                else records[id] = {{"name", "Photo Editor " + id}, {"subtitle", "Collage & Filters"}};
            }
            return delayed(FakeAppStore::json({{"results", records}}));
        });
        store.handle(FakeAppStore::kHints, [](const Fakes::Request& r) {
            std::vector<std::string> terms;
            for (int i = 0; i < 10; ++i) terms.push_back(r.value("term") + " idea " + std::to_string(i));
            return delayed(FakeAppStore::hints(terms));
        });

        // One transaction for all the rows spares a commit per insert. The app id must match the
        // one both benchmarks pass.
        std::string sql = "BEGIN; INSERT INTO added_apps VALUES ('1000001','Snapio',NULL,'us','2020-01-01');";
        for (int i = 0; i < 500; ++i) {
            std::string term = "'term " + std::to_string(i) + "'";
            sql += "INSERT INTO tracked VALUES ('1000001','us'," + term + ",'2020-01-01','manual');";
            // Ranks cycle through 1 to 60 and popularity through 5 to 94. Dates are relative to
            // now, so the rows are a day old whenever the benchmark runs.
            sql += "INSERT INTO ranks VALUES (date('now','-1 day'),'1000001','us'," + term + "," +
                   std::to_string(1 + i % 60) + ",100);";
            sql += "INSERT INTO console_pop VALUES (date('now','-1 day'),'us'," + term + "," + std::to_string(5 + i % 90) +
                   ",'console');";
        }
        for (int r = 0; r < 10; ++r) sql += "INSERT INTO rivals VALUES ('1000001','" + std::to_string(2000000 + r) + "');";
        db->script(sql + "COMMIT;");
        // Registered after the seeding, so the inserts above are not counted. SQLite keeps the
        // address of `statements`, so this object must not move while the database is open.
        sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, [](unsigned, void* count, void*, void*) {
            ++*static_cast<std::int64_t*>(count);
            return 0;
        }, &statements);
    }
    ~Setup() {
        // Closes the database before its folder goes; left to the member's own destructor, it
        // would close only after the removal.
        db.reset();
        std::filesystem::remove_all(dir_);
    }

    FakeAppStore store;
    Fakes::FakeClock clock;
    // Declared after `clock`, so it is destroyed first and never refers to a dead clock.
    Clock::Scoped scoped{clock};
    std::unique_ptr<EngineDatabase> db;
    std::int64_t statements = 0;

private:
    std::filesystem::path dir_;
};

// The static Setup survives the library's repeated calls with different iteration counts, so
// seeding happens once. Each lambda has its own type, hence its own instantiation and its own
// Setup.
template <typename Body>
void measure(benchmark::State& state, Body body) {
    static Setup setup;
    std::int64_t requests = 0, statements = 0;
    double own = 0;
    for (auto _ : state) {
        std::size_t before = setup.store.requests().size();
        std::int64_t ran = setup.statements;
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(body(*setup.db));
        double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::int64_t sent = static_cast<std::int64_t>(setup.store.requests().size() - before);
        // With 40 requests in 230 ms, 230 - 40 x 5 leaves 30 ms. This assumes requests that follow
        // one another; overlapping ones would push the figure down, even below zero.
        own += elapsed - static_cast<double>(sent) * kLatency.count();
        requests += sent;
        statements += setup.statements - ran;
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["requests"] = static_cast<double>(requests) / runs;
    state.counters["statements"] = static_cast<double>(statements) / runs;
    state.counters["own_ms"] = own / runs;
}

void Competitors250Phrases(benchmark::State& state) {
    measure(state, [](EngineDatabase& db) { return Engine::competitors(db, "us", "quiz", std::string("1000001"), 0); });
}
BENCHMARK(Competitors250Phrases)->Unit(benchmark::kMillisecond);

void Suggest500Tracked(benchmark::State& state) {
    measure(state, [](EngineDatabase& db) { return Engine::suggest(db, "1000001", "us", std::nullopt, 0); });
}
BENCHMARK(Suggest500Tracked)->Unit(benchmark::kMillisecond);

}  // namespace
