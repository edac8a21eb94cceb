// One catch-up pass over 50 app-country pairs on 5 million rank rows, all
// current: the pairs command with a freshness read per pair, the catch-up
// (every pair skipped) and a result-page fill per pair (nothing missing), as
// the background loop runs them; and the database side of a rank check for
// every pair (the due keywords and the recent pages). The first run prints
// the query plan of every statement a pass runs; none may scan the whole of
// a large table (ranks, result pages, popularity).

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "RankFixture.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineFreshness.h"
#include "engine/EngineRanks.h"
#include "engine/EngineValues.h"

namespace {

constexpr int kApps = 10, kCountries = 5, kTerms = 274, kDays = 365;

const std::filesystem::path& fixture() {
    static const std::filesystem::path path = [] {
        auto made = RankFixture::pairs(kApps, kCountries, kTerms, kDays);
        // The catch-up opens the default database, as the loop's does.
        setenv("VT_DB", made.c_str(), 1);
        return made;
    }();
    return path;
}

struct Pair {
    std::string app, cc;
};

std::vector<Pair> pairsOf(EngineDatabase& db) {
    std::vector<Pair> pairs;
    Engine::Reply reply = Engine::dispatch({"pairs"}, &db);
    for (auto& entry : reply["pairs"]) pairs.push_back({entry["app_id"], entry["cc"]});
    return pairs;
}

// Every distinct statement that a pass runs for one pair (caught with SQLite's
// statement trace) with its query plan; counts plans that scan a whole table.
int printPlans(EngineDatabase& db, const Pair& pair) {
    std::map<std::string, std::string> statements;  // text as written -> with its values
    auto trace = [](unsigned, void* context, void* statement, void*) {
        auto* seen = static_cast<std::map<std::string, std::string>*>(context);
        auto* stmt = static_cast<sqlite3_stmt*>(statement);
        if (char* expanded = sqlite3_expanded_sql(stmt)) {
            seen->emplace(sqlite3_sql(stmt), expanded);
            sqlite3_free(expanded);
        }
        return 0;
    };
    sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, trace, &statements);
    Engine::dispatch({"pairs"}, &db);
    Engine::freshness(db, pair.app, pair.cc);
    Engine::catchup(&db, 1);
    Engine::serpFill(db, pair.app, pair.cc, {}, 200);
    Engine::ranks(db, pair.app, pair.cc, 0);  // a rank check's reads, without searching
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);

    int scans = 0;
    std::cout << "Statements of a pass for " << pair.app << " " << pair.cc << " and their plans:\n";
    for (const auto& [text, expanded] : statements) {
        if (text.rfind("BEGIN", 0) == 0 || text.rfind("COMMIT", 0) == 0 || text.rfind("PRAGMA", 0) == 0) continue;
        std::string plan;
        for (auto& row : db.query("EXPLAIN QUERY PLAN " + expanded)) {
            std::string detail = row[3].get<std::string>();
            plan += (plan.empty() ? "" : "; ") + detail;
            // The tracked table is small and read whole once per pass (the pairs); the
            // large ones (under their names or the aliases of these statements) never may be.
            static const std::set<std::string> large = {"ranks", "serp", "console_pop", "popularity",
                                                        "r", "s", "c", "p", "x"};
            std::string table = detail.rfind("SCAN ", 0) == 0 ? detail.substr(5, detail.find(' ', 5) - 5) : "";
            if (large.count(table)) ++scans;
        }
        std::cout << "  " << text << "\n    -> " << plan << "\n";
    }
    std::cout << "  whole scans of ranks, serp or popularity tables: " << scans << std::endl;
    return scans;
}

void BM_CatchupFreshPass(benchmark::State& state) {
    EngineDatabase db(fixture());
    auto pairs = pairsOf(db);
    static const int scans = printPlans(db, pairs.front());
    std::int64_t checked = 0, filled = 0, fresh = 0;
    for (auto _ : state) {
        // As the loop's dependencies do: each step on a connection of its own.
        EngineDatabase listing(fixture());
        for (const auto& pair : pairsOf(listing))
            fresh += Engine::freshness(listing, pair.app, pair.cc)["is_stale"] == false;
        Engine::Reply catchup = Engine::catchup(nullptr, 1);
        for (auto& pair : catchup["pairs"]) checked += pair.value("checked", 0);
        for (const auto& pair : pairs) {
            EngineDatabase own(fixture());
            filled += Engine::serpFill(own, pair.app, pair.cc, {}, 200)["filled"].get<std::int64_t>();
        }
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.counters["fresh_pairs"] = static_cast<double>(fresh) / static_cast<double>(state.iterations());
    state.counters["checked"] = static_cast<double>(checked);
    state.counters["filled"] = static_cast<double>(filled);
    state.counters["large_table_scans"] = scans;
}
BENCHMARK(BM_CatchupFreshPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The database reads of a rank check for every pair: due keywords and recent pages.
void BM_RankCheckReadsAllPairs(benchmark::State& state) {
    EngineDatabase db(fixture());
    auto pairs = pairsOf(db);
    std::size_t due = 0;
    for (auto _ : state) {
        due = 0;
        for (const auto& pair : pairs) {
            due += Engine::dueTerms(db, pair.app, pair.cc).size();
            benchmark::DoNotOptimize(db.query("SELECT DISTINCT term FROM serp WHERE cc=? AND day>=?", {pair.cc, Engine::day(-7)}));
        }
    }
    state.counters["due_terms"] = static_cast<double>(due);
}
BENCHMARK(BM_RankCheckReadsAllPairs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The due-keyword step alone for every pair, per pair (target: at most 5 ms).
void BM_DueTermsPerPair(benchmark::State& state) {
    EngineDatabase db(fixture());
    auto pairs = pairsOf(db);
    std::size_t due = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const auto& pair : pairs) due += Engine::dueTerms(db, pair.app, pair.cc).size();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double runs = static_cast<double>(state.iterations()) * static_cast<double>(pairs.size());
    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.counters["ms_per_pair"] = seconds * 1000 / runs;
    state.counters["target_ms_per_pair"] = 5;
    state.counters["due_terms"] = static_cast<double>(due) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DueTermsPerPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
