// The ratings report of one app over every storefront and the new-country
// report, on 1 and 2 million ratings rows, against the one-statement-per-
// country and correlated-maximum forms. Each label shows the query plans of
// the statements run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/EngineCountries.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineRatings.h"
#include "store/AppStore.h"

namespace {

constexpr int kApps = 60;
const std::string kApp = "1005";

// A keyword database holding daily snapshots of kApps apps in every
// storefront for `days` days up to today, written day by day as the
// snapshots would be; built once per size and kept for the run.
EngineDatabase& fixture(int days) {
    static std::map<int, std::unique_ptr<EngineDatabase>> built;
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("ostralyn-bench-reports-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    static const struct Cleanup {
        ~Cleanup() {
            built.clear();
            std::filesystem::remove_all(folder);
        }
    } cleanup;
    auto& db = built[days];
    if (db) return *db;
    db = std::make_unique<EngineDatabase>(folder / ("ratings-" + std::to_string(days) + ".sqlite"));
    Engine::Value codes = Engine::Value::array();
    for (const auto& [cc, id] : Engine::storefronts()) codes.push_back(cc);
    db->transaction(true, [&] {
        db->query("CREATE TEMP TABLE codes (cc TEXT)");
        db->query("INSERT INTO codes SELECT value FROM json_each(?)", {codes.dump()});
        db->query("WITH RECURSIVE d(n) AS (SELECT ? UNION ALL SELECT n-1 FROM d WHERE n>0),\n"
                  "a(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM a WHERE n<?)\n"
                  "INSERT INTO ratings SELECT date('now','localtime','-'||d.n||' days'), CAST(1000+a.n AS TEXT), "
                  "codes.cc, 4.0+(a.n%10)/10.0, 100+a.n*(?-d.n) FROM d CROSS JOIN a CROSS JOIN codes",
                  {days - 1, kApps - 1, days});
        db->query("INSERT INTO tracked VALUES (?,'us','photo','d','m'),(?,'de','foto','d','m'),(?,'gb','photo','d','m')",
                  {kApp, kApp, kApp});
    });
    return *db;
}

// The distinct statements the body runs, each with its query plan.
std::string plans(EngineDatabase& db, const std::function<void()>& body) {
    std::vector<std::string> statements;
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            auto& list = *static_cast<std::vector<std::string>*>(context);
            std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            if (std::find(list.begin(), list.end(), sql) == list.end()) list.push_back(sql);
            return 0;
        },
        &statements);
    body();
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    std::string text;
    for (const auto& sql : statements) {
        if (sql.rfind("SELECT", 0) != 0 && sql.rfind("WITH", 0) != 0) continue;
        std::string steps;
        for (auto& row : db.query("EXPLAIN QUERY PLAN " + sql))
            steps += (steps.empty() ? "" : "; ") + row[3].get<std::string>();
        text += (text.empty() ? "" : " | ") + steps;
    }
    return text;
}

const std::string kPerCountry = "SELECT day, avg, count FROM ratings WHERE app_id=? AND cc=? ORDER BY day DESC LIMIT 90";
const std::string kCorrelated = "SELECT cc, count FROM ratings r WHERE app_id=? AND day=(SELECT MAX(day) FROM ratings "
                                "WHERE app_id=r.app_id AND cc=r.cc)";

// Baseline: the country list, then one statement per country.
void BM_RatingsPerCountryStatements(benchmark::State& state) {
    auto& db = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t rows = 0;
        for (const auto& cc : Engine::ratingCountries(db)) rows += db.query(kPerCountry, {kApp, cc}).size();
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel(plans(db, [&] { db.query(kPerCountry, {kApp, "us"}); }));
}

void BM_RatingsStored(benchmark::State& state) {
    auto& db = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Engine::ratings(db, kApp, {}, false));
    state.SetLabel(plans(db, [&] { Engine::ratings(db, kApp, {}, false); }));
}

void BM_RatingsStoredEveryStorefrontGiven(benchmark::State& state) {
    auto& db = fixture(static_cast<int>(state.range(0)));
    std::vector<std::string> all;
    for (const auto& [cc, id] : Engine::storefronts()) all.push_back(cc);
    for (auto _ : state) benchmark::DoNotOptimize(Engine::ratings(db, kApp, all, false));
}

// Baseline: the newest row of each country through a correlated maximum.
void BM_NewCountryCorrelated(benchmark::State& state) {
    auto& db = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(db.query(kCorrelated, {kApp}));
    state.SetLabel(plans(db, [&] { db.query(kCorrelated, {kApp}); }));
}

void BM_NewCountry(benchmark::State& state) {
    auto& db = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Engine::newCountry(db, kApp));
    state.SetLabel(plans(db, [&] { Engine::newCountry(db, kApp); }));
}

// 100 and 200 days of 60 apps in 175 storefronts: 1.05 and 2.1 million rows.
BENCHMARK(BM_RatingsPerCountryStatements)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatingsStored)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatingsStoredEveryStorefrontGiven)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewCountryCorrelated)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewCountry)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
