// Filling missing result pages at a fixed pace; a tracked keyword not yet
// ranked today gets its rank row from the same search.

#include <algorithm>
#include <set>

#include "base/Clock.h"
#include "base/Unique.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineDifficulty.h"
#include "engine/EngineFreshness.h"
#include "engine/EngineRanks.h"
#include "engine/EngineValues.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

// Searches the store for terms one by one and stores each result page, along with the app's rank
// where that is still due. Terms come from the caller or, when none are given, from tracked terms
// without a page in the last week. Fetched entries wait in a pending list that is written in
// batches, each in one transaction. One failed search is counted and passed over, while a cancel
// first writes what is pending and then leaves.
constexpr auto kPause = std::chrono::milliseconds(300);
constexpr std::int64_t kBatch = 25;
constexpr std::size_t kTop = 10;

struct Filled {
    std::string term;
    std::vector<std::string> ids;
    std::vector<Value> records;
};

}  // namespace

Reply serpFill(EngineDatabase& db, const std::string& app, const std::string& cc,
               const std::vector<std::string>& terms, std::int64_t maxCount, const Progress& progress,
               std::stop_token stop) {
    db.requireWritable();
    const std::set<std::string> trackedTerms = tracked(db, app, cc);

    std::vector<std::string> candidates;
    // The choice rests on the list as given. If the caller's terms all normalise to nothing, there
    // is no work, and the tracked terms are not used instead.
    if (!terms.empty()) {
        for (const auto& term : terms)
            if (auto normal = norm(term); !normal.empty()) candidates.push_back(std::move(normal));
        candidates = unique(candidates);
    } else {
        for (auto& row : db.query("SELECT t.term FROM tracked t WHERE t.app_id=? AND t.cc=? AND NOT EXISTS\n"
                                  "(SELECT 1 FROM serp s WHERE s.cc=t.cc AND s.term=t.term AND s.day>=?) ORDER BY t.term",
                                  {app, cc, day(-7)}))
            candidates.push_back(textOf(row[0]));
    }
    // Counted before the limit is applied, so the reply can show what remains. With 40 candidates
    // and a maxCount of 10, missing is 40 and due is 10. A negative maxCount gives no work.
    const auto missing = static_cast<std::int64_t>(candidates.size());
    std::vector<std::string> due(candidates.begin(),
                                 candidates.begin() + std::clamp<std::int64_t>(maxCount, 0, missing));
    const auto total = static_cast<std::int64_t>(due.size());

    // Read once, so a run that passes midnight files all its rows under the day it began.
    const std::string today = day(0);
    std::set<std::string> rankedToday;
    for (auto& row : db.query("SELECT term FROM ranks WHERE app_id=? AND cc=? AND day=?", {app, cc, today}))
        rankedToday.insert(textOf(row[0]));

    // Terms whose shallow answer did not contain the app. That absence does not prove the app is
    // unranked, so write stores no rank row for them.
    std::set<std::string> shallowMisses;
    std::vector<Filled> pending;
    std::int64_t filled = 0, errors = 0;
    auto report = [&](std::int64_t done) {
        if (progress) progress(done, total);
    };
    auto write = [&] {
        db.transaction(true, [&] {
            for (const auto& entry : pending) {
                // A web page that showed no app says nothing of the leading
                // apps: the page stored before stays.
                const bool answeredNothing = entry.ids.empty() && shallowMisses.count(entry.term);
                if (!answeredNothing) {
                    SerpRow page = serpRow(entry.term, entry.records);
                    db.query("INSERT OR REPLACE INTO serp VALUES (?,?,?,?,?)",
                             {today, cc, entry.term, page.top, page.difficulty});
                }
                // A rank row is added only for a tracked term with no rank row when the run began,
                // so ranks recorded earlier today are not replaced.
                if (!trackedTerms.count(entry.term) || rankedToday.count(entry.term) || shallowMisses.count(entry.term))
                    continue;
                // Ranks start at 1, so index 4 becomes rank 5. An app not in the answer gets a
                // null rank, stored beside the number of results searched.
                auto at = std::find(entry.ids.begin(), entry.ids.end(), app);
                Value rank = at == entry.ids.end() ? Value(nullptr) : Value(static_cast<std::int64_t>(at - entry.ids.begin()) + 1);
                db.query("INSERT OR REPLACE INTO ranks VALUES (?,?,?,?,?,?)",
                         {today, app, cc, entry.term, rank, static_cast<std::int64_t>(entry.ids.size())});
            }
        });
        // Reached only after the transaction succeeds. If it throws, the entries stay pending and
        // can be written again.
        pending.clear();
    };

    report(0);
    for (std::size_t i = 0; i < due.size(); ++i) {
        const std::string& term = due[i];
        const auto done = static_cast<std::int64_t>(i) + 1;
        Filled entry{term, {}, {}};
        try {
            if (stop.stop_requested()) throw Cancelled();
            // The pause comes before each search, the first included, which keeps the pace even
            // after a failed term. A stop during the pause ends the run.
            if (Clock::current().sleep(kPause, stop)) throw Cancelled();
            SearchAnswer answer = storeSearch(cc, term, stop);
            if (answer.shallow && std::find(answer.ids.begin(), answer.ids.end(), app) == answer.ids.end())
                shallowMisses.insert(term);
            // Details are fetched for the first 10 apps only, while entry.ids keeps the whole
            // answer so that a deeper rank can still be found.
            std::vector<std::string> first(answer.ids.begin(), answer.ids.begin() + std::min(kTop, answer.ids.size()));
            entry.records = details(cc, first, stop);
            entry.ids = std::move(answer.ids);
        } catch (const Cancelled&) {
            // Nothing already fetched is lost.
            if (!pending.empty()) write();
            throw;
        } catch (const std::exception&) {
            ++errors;
            report(done);
            continue;
        }
        pending.push_back(std::move(entry));
        if (++filled % kBatch == 0) {
            try {
                write();
            } catch (const std::exception&) {
                // The rows stay pending for the next write.
                ++errors;
            }
        }
        report(done);
    }
    // Writes the last partial batch and whatever an earlier failed write left behind. A failure
    // here goes to the caller, as there is no later write to try again.
    if (!pending.empty()) write();

    return {{"app_id", app}, {"cc", cc},           {"due", total}, {"errors", errors},
            {"filled", filled}, {"missing", missing}, {"ok", true}};
}

}  // namespace Engine
