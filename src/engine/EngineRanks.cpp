// The daily rank check: paced searches that back off while Apple throttles,
// rank rows and missing result pages written in short batches between
// requests, so the database is never held while the network is waited on.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>

#include "base/Clock.h"
#include "base/Text.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineDifficulty.h"
#include "engine/EngineRanks.h"
#include "engine/EngineValues.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

// A check runs in one direction: dueTerms names the terms, run() searches them one at a time and
// queues each answer in pending_, flush() looks up the leading apps of the queued answers, and
// write() stores the whole queue in one transaction. Searches and lookups share pause_, so a
// throttled lookup also slows the next search. A cancellation during either one still writes the
// queued ranks before it travels on to the caller.
constexpr double kMinPause = 0.3;
constexpr double kMaxPause = 5;
constexpr std::size_t kBatch = 50;
// The queue is flushed once it needs more than this many different ids: fourteen terms with ten
// distinct leaders each make 140 and wait, a fifteenth triggers the flush.
constexpr std::size_t kStaleIds = 140;
constexpr std::size_t kTop = 10;
constexpr int kThrottleStop = 3;

// The clock sleeps in whole milliseconds; 0.6 x 0.75 is 0.44999... seconds, so round.
std::chrono::milliseconds pauseOf(double seconds) { return std::chrono::milliseconds(std::llround(seconds * 1000)); }

// One call of the rank check; nothing survives it.
class RankCheck {
public:
    RankCheck(EngineDatabase& db, std::string app, std::string cc, const Progress& progress, std::stop_token stop)
        : db_(db), app_(std::move(app)), cc_(std::move(cc)), progress_(progress), stop_(std::move(stop)) {}

    Reply run(std::int64_t maxCount) {
        std::vector<std::string> terms = dueTerms(db_, app_, cc_);
        std::int64_t count = maxCount;
        // A negative count is added to the number of due terms: -3 with 10 due leaves 7, and -12
        // is held at 0. After this step count is never negative, which the unsigned comparison
        // below relies on.
        if (count < 0) count = std::max<std::int64_t>(0, count + static_cast<std::int64_t>(terms.size()));
        if (static_cast<std::uint64_t>(count) < terms.size()) terms.resize(static_cast<std::size_t>(count));
        const auto total = static_cast<std::int64_t>(terms.size());

        today_ = day(0);
        // Terms with a page from the last seven days still get a rank row, but their leading apps
        // are neither looked up nor stored again.
        for (auto& row : db_.query("SELECT DISTINCT term FROM serp WHERE cc=? AND day>=?", {cc_, day(-7)}))
            recentPages_.insert(textOf(row[0]));

        report(0, total);
        for (std::size_t i = 0; i < terms.size(); ++i) {
            const std::string& term = terms[i];
            const auto done = static_cast<std::int64_t>(i) + 1;
            SearchAnswer answer;
            try {
                if (stop_.stop_requested()) throw Cancelled();
                if (Clock::current().sleep(pauseOf(pause_), stop_)) throw Cancelled();
                answer = storeSearch(cc_, term, stop_);
            } catch (const Cancelled&) {
                // The stop is already requested, so only ranks are written here, without a lookup.
                if (!pending_.empty()) flush(false);
                throw;
            } catch (const std::exception& error) {
                if (++errors_ == 1) firstError_ = Text::validUtf8(error.what());
                if (isThrottle(error)) {
                    ++throttleHits_;
                    // Only a successful search resets the streak; a failure of another kind in
                    // between leaves it as it was. The third throttled search ends the loop, and
                    // the remaining terms stay unsearched.
                    if (++streak_ >= kThrottleStop) {
                        report(done, total);
                        throttled_ = true;
                        break;
                    }
                    // Doubling takes the pause from 0.3 to 0.6 and then 1.2 seconds, up to the cap
                    // of 5.
                    pause_ = std::min(kMaxPause, pause_ * 2);
                }
                report(done, total);
                continue;
            }
            if (answer.shallow) shallow_.insert(term);
            pending_.push_back({term, std::move(answer.ids)});
            ++checked_;
            streak_ = 0;
            // Recovery is slower than the back-off: after one throttle, 0.6 seconds falls to 0.45,
            // then about 0.34, and then rests at the floor of 0.3.
            pause_ = std::max(kMinPause, pause_ * 0.75);
            if (pending_.size() >= kBatch || distinctStale() > kStaleIds) flush(true);
            report(done, total);
        }
        // Writes what the last full batch left over. After a throttle stop the lookup is skipped,
        // so these terms get rank rows but no result pages.
        flush(!throttled_);

        // "ok" stays true when searches failed or the check stopped early, so callers have to read
        // "errors" and "throttled". "due" is the number of terms after the cut by maxCount.
        Reply reply = {{"checked", checked_},        {"due", total},         {"errors", errors_},
                       {"lookups", lookups_},        {"ok", true},           {"shallow", static_cast<std::int64_t>(shallow_.size())},
                       {"throttle_hits", throttleHits_}, {"throttled", throttled_}};
        // Counts alone leave the user guessing why the searches failed.
        if (errors_ > 0) reply["first_error"] = firstError_;
        return reply;
    }

private:
    struct Pending {
        std::string term;
        std::vector<std::string> ids;
    };

    void report(std::int64_t done, std::int64_t total) const {
        if (progress_) progress_(done, total);
    }

    // First result ids of every pending term that still needs a result page.
    std::vector<std::string> stale() const {
        std::vector<std::string> ids;
        for (const auto& entry : pending_) {
            if (recentPages_.count(entry.term)) continue;
            ids.insert(ids.end(), entry.ids.begin(), entry.ids.begin() + std::min(kTop, entry.ids.size()));
        }
        return ids;
    }

    // Terms often share leading apps, so repeated ids count once towards the flush threshold.
    std::size_t distinctStale() const {
        auto ids = stale();
        return std::unordered_set<std::string>(ids.begin(), ids.end()).size();
    }

    void flush(bool lookup) {
        if (pending_.empty()) return;
        // No value means the details are unknown and no page may be written. An empty map means
        // nothing had to be looked up, and pages may still be written, for instance an empty one
        // for a full answer without results.
        std::optional<std::map<std::string, Value>> details;
        bool cancelled = false;
        if (lookup) {
            auto ids = stale();
            try {
                if (ids.empty()) {
                    details.emplace();
                } else {
                    auto found = detailsByID(cc_, ids, stop_);
                    lookups_ += found.calls;
                    details = std::move(found.apps);
                }
            } catch (const Cancelled&) {
                // The exception is held back until the rows are written and the queue is cleared,
                // then thrown anew.
                cancelled = true;
            } catch (const std::exception& error) {
                if (isThrottle(error)) {
                    ++throttleHits_;
                    pause_ = std::min(kMaxPause, pause_ * 2);
                }
                // Rows without result pages are still worth writing.
            }
        }
        write(details);
        pending_.clear();
        if (cancelled) throw Cancelled();
    }

    void write(const std::optional<std::map<std::string, Value>>& details) {
        db_.transaction(true, [&] {
            for (const auto& entry : pending_) {
                auto at = std::find(entry.ids.begin(), entry.ids.end(), app_);
                // Ranks start at 1, so an app at index 0 is stored as 1. An app that is absent
                // from a full answer gets a null rank beside the number of results seen.
                Value rank = at == entry.ids.end() ? Value(nullptr) : Value(static_cast<std::int64_t>(at - entry.ids.begin()) + 1);
                // A shallow answer without the app says nothing about its rank.
                if (!(rank.is_null() && shallow_.count(entry.term)))
                    db_.query("INSERT OR REPLACE INTO ranks VALUES (?,?,?,?,?,?)",
                              {today_, app_, cc_, entry.term, rank, static_cast<std::int64_t>(entry.ids.size())});
                if (!details || recentPages_.count(entry.term)) continue;
                // A web page that showed no app says nothing of the leading
                // apps either: the page stored before stays.
                if (entry.ids.empty() && shallow_.count(entry.term)) continue;
                std::vector<Value> records;
                // Ids without details are left out, so later apps move up: if one of ten is
                // missing, serpRow receives nine records.
                for (std::size_t i = 0; i < std::min(kTop, entry.ids.size()); ++i)
                    if (auto found = details->find(entry.ids[i]); found != details->end()) records.push_back(found->second);
                SerpRow row = serpRow(entry.term, records);
                db_.query("INSERT OR REPLACE INTO serp VALUES (?,?,?,?,?)", {today_, cc_, entry.term, row.top, row.difficulty});
            }
        });
    }

    EngineDatabase& db_;
    const std::string app_, cc_;
    const Progress& progress_;
    std::stop_token stop_;

    std::string today_;
    std::set<std::string> recentPages_;
    std::vector<Pending> pending_;
    // Kept for the whole call rather than per batch, since its size is also the "shallow" count of
    // the reply.
    std::set<std::string> shallow_;
    double pause_ = kMinPause;
    int streak_ = 0;
    std::int64_t checked_ = 0, errors_ = 0, lookups_ = 0, throttleHits_ = 0;
    std::string firstError_;
    bool throttled_ = false;
};

}  // namespace

Reply ranks(EngineDatabase& db, const std::string& app, const std::string& cc, std::int64_t maxCount,
            const Progress& progress, std::stop_token stop) {
    // Searches whose ranks could not be stored would only spend Apple's patience.
    db.requireWritable();
    return RankCheck(db, app, cc, progress, std::move(stop)).run(maxCount);
}

}  // namespace Engine
