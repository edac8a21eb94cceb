// Ratings snapshots: lookups per country in parallel, then one write.

#include "engine/EngineRatingSnapshots.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "base/AppId.h"
#include "base/Clock.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

// One thread per country gathers rows through countryRows and posts them to a shared queue, while
// the calling thread collects them and starts the next country whenever one succeeds. The database
// is touched only by the calling thread, once every child has been joined. Ordinary lookup errors
// end inside countryRows as an empty result, whereas a cancellation or another escaping exception
// stops all children and is rethrown before anything is written.
constexpr std::size_t kCountriesInFlight = 8;
constexpr std::size_t kBatch = 100;

struct Row {
    std::string country;
    std::string id;
    Value record;
};

// The rows of one country; empty when one of its lookups fails.
std::vector<Row> countryRows(const std::string& country, const std::vector<std::string>& ids, std::stop_token stop) {
    // Keyed by id, so an app returned twice yields one row, holding the later record.
    std::map<std::string, Value> byID;
    try {
        for (std::size_t start = 0; start < ids.size(); start += kBatch) {
            // 250 ids go out as batches of 100, 100 and 50.
            std::vector<std::string> batch(ids.begin() + start, ids.begin() + std::min(ids.size(), start + kBatch));
            for (auto& record : lookupResults(country, batch, stop)) {
                auto trackId = record.find("trackId");
                if (trackId == record.end() || trackId->is_null()) continue;
                std::string id = AppId::text(*trackId);
                if (id == "0") continue;
                byID[id] = std::move(record);
            }
        }
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // Records from earlier batches are dropped too, so a country is either complete or absent.
        return {};
    }
    // The country keeps its place among those in flight during this pause, which delays the start
    // of the next one.
    if (Clock::current().sleep(std::chrono::milliseconds(200), stop)) throw Cancelled();
    std::vector<Row> rows;
    for (auto& [id, record] : byID) rows.push_back({country, id, std::move(record)});
    return rows;
}

Value memberOrNull(const Value& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? Value(nullptr) : *it;
}

}  // namespace

std::int64_t snapshotRatings(EngineDatabase& db, const std::vector<std::string>& ids,
                             const std::vector<std::string>& countries, std::stop_token stop) {
    // Lookups whose rows could not be stored are never sent.
    db.requireWritable();
    std::string today = day(0);

    // Children report to the parent through `finished`; only the parent collects.
    struct Done {
        std::vector<Row> rows;
        std::exception_ptr error;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Done> finished;
    std::stop_source children;
    std::stop_callback forward(stop, [&] { children.request_stop(); });

    // Declared after the mutex, queue and stop source, so that on an early exit the threads are
    // joined before the objects they use are destroyed.
    std::vector<std::jthread> running;
    std::size_t started = 0, ended = 0;
    auto start = [&] {
        const std::string& country = countries[started++];
        // The country is copied because the reference belongs to this call of start, which returns
        // while the thread is running.
        running.emplace_back([&, country] {
            Done done;
            try {
                done.rows = countryRows(country, ids, children.get_token());
            } catch (...) {
                // An exception leaving a thread function would terminate the process, so it is
                // handed to the parent instead.
                done.error = std::current_exception();
            }
            std::lock_guard lock(mutex);
            finished.push_back(std::move(done));
            changed.notify_all();
        });
    };

    std::vector<Row> collected;
    std::exception_ptr failure;
    while (started < std::min(kCountriesInFlight, countries.size())) start();
    // Each started thread posts exactly one Done, so equal counters mean that none is outstanding.
    // With ten countries, eight start at once and the first two successes start the others.
    while (ended < started) {
        Done done;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !finished.empty(); });
            done = std::move(finished.front());
            finished.pop_front();
        }
        ++ended;
        if (done.error) {
            // The first failure is kept; the cancellations it causes in the other children must
            // not replace it. The loop goes on draining them but starts no more.
            if (!failure) failure = done.error;
            children.request_stop();
            continue;
        }
        for (auto& row : done.rows) collected.push_back(std::move(row));
        if (!failure && started < countries.size()) start();
    }
    running.clear();
    if (failure) std::rethrow_exception(failure);

    db.transaction(true, [&] {
        for (const auto& row : collected) {
            db.query("INSERT OR REPLACE INTO ratings VALUES (?,?,?,?,?)",
                     {today, row.id, row.country, memberOrNull(row.record, "averageUserRating"),
                      memberOrNull(row.record, "userRatingCount")});
            // A name already stored is kept and a new one only fills a null. The day is set on the
            // first insert and left alone on conflict.
            db.query("INSERT INTO rating_apps VALUES (?,?,?) ON CONFLICT (app_id) DO UPDATE SET\n"
                     "name=COALESCE(rating_apps.name, excluded.name)",
                     {row.id, memberOrNull(row.record, "trackName"), today});
        }
    });
    return static_cast<std::int64_t>(collected.size());
}

}  // namespace Engine
