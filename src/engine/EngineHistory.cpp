// Listing history: history-snap and history.

#include "engine/EngineHistory.h"


#include <algorithm>
#include <cstdio>
#include <exception>
#include <future>
#include <map>
#include <optional>

#include "base/AppId.h"
#include "base/Crypto.h"
#include "base/Text.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

// Ids per request: an app with 249 rivals makes 250 ids, fetched as 100, 100 and 50.
constexpr std::size_t kChunk = 100;

// An absent key gives the empty text, so a field that drops out of a later record is stored as a
// change to "".
std::string member(const Value& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? "" : textOf(*it);
}

// A list of texts; anything else (absent, another kind, a non-text element) is empty.
std::vector<std::string> textList(const Value& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_array()) return {};
    std::vector<std::string> out;
    for (const auto& item : *it) {
        if (!item.is_string()) return {};
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Both commands call this first, so history also works on a database where no snapshot has run
// yet. The primary key leaves room for one value per field and day.
void createTable(EngineDatabase& db) {
    db.query("CREATE TABLE IF NOT EXISTS listing_history (day TEXT, app_id TEXT, cc TEXT, field TEXT, value TEXT,\n"
             "  PRIMARY KEY (day, app_id, cc, field))");
    // The primary key starts with the day; this index starts with app, country and field, which
    // suits both the search for a field's latest value and the read of its rows in day order.
    db.query("CREATE INDEX IF NOT EXISTS listing_history_app ON listing_history (app_id, cc, field, day)");
}

// The app first, then its rivals.
std::vector<std::string> watchedIDs(EngineDatabase& db, const std::string& app) {
    std::vector<std::string> ids = {app};
    for (auto& row : db.query("SELECT rival_id FROM rivals WHERE app_id=?", {app})) ids.push_back(textOf(row[0]));
    return ids;
}

// Field to value; "subtitle" only when the lockup answer has the app.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshotOf(const Value& record, const std::map<std::string, Value>& lockups, const std::string& id) {
    std::vector<std::string> shots = textList(record, "screenshotUrls");
    std::vector<std::string> pad = textList(record, "ipadScreenshotUrls");
    // Phone and iPad screenshots share one fingerprint, phone first. The order counts: the same
    // URLs in another order give another hash.
    shots.insert(shots.end(), pad.begin(), pad.end());
    Snapshot snapshot = {
        {"name", member(record, "trackName")},
        {"description", member(record, "description")},
        {"version", member(record, "version")},
        {"release_notes", member(record, "releaseNotes")},
        {"screenshots", screenshotFingerprint(shots)},
        {"icon", member(record, "artworkUrl512")},
        {"price", member(record, "formattedPrice")},
    };
    // Without a lockup the key stays out, so historySnap skips the field and the stored subtitle
    // stands. An empty text here would be recorded as a removed subtitle.
    if (auto lockup = lockups.find(id); lockup != lockups.end()) snapshot["subtitle"] = member(lockup->second, "subtitle");
    return snapshot;
}

}  // namespace

// history() reads the table by these names, so a field that snapshotOf fills but this list lacks
// would be stored and never reported. The order also shows in the reply, among changes of one app
// on one day.
const std::vector<std::string>& historyFields() {
    static const std::vector<std::string> fields = {"name",        "subtitle", "description", "version",
                                                    "release_notes", "screenshots", "icon",     "price"};
    return fields;
}

std::string screenshotFingerprint(const std::vector<std::string>& urls) {
    if (urls.empty()) return "";
    std::string joined = Text::join(urls, "\n");
    const auto digest = Crypto::sha256(joined);
    // Eight hex digits and the closing zero. Three URLs whose digest starts with the bytes 0a 1f
    // 00 c4 give "3 · 0a1f00c4".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", digest[0], digest[1], digest[2], digest[3]);
    return std::to_string(urls.size()) + " · " + hex;
}

std::string windowStart(std::int64_t days) {
    std::int64_t offset;
    // A count of 7 becomes the offset -7. Only the smallest 64-bit number has no negation; it
    // skips dayInRange and ends in the same failure as a day outside the calendar.
    if (!__builtin_sub_overflow(std::int64_t{0}, days, &offset))
        if (auto text = dayInRange(offset)) return *text;
    throw Failure("ValueError: --days " + std::to_string(days) + " reaches outside the calendar");
}

// All chunks are fetched before the transaction opens, so no write lock is held during network
// calls, and a failed lookup in any chunk leaves the stored history as it was.
Reply historySnap(EngineDatabase& db, const std::string& app, const std::string& cc, std::stop_token stop) {
    createTable(db);
    std::vector<std::string> ids = watchedIDs(db, app);

    // Snapshots in the order their ids first arrived; a later record replaces an earlier one.
    std::vector<std::string> order;
    std::map<std::string, Snapshot> snapshots;
    for (std::size_t start = 0; start < ids.size(); start += kChunk) {
        std::vector<std::string> chunk(ids.begin() + start, ids.begin() + std::min(ids.size(), start + kChunk));
        // The task borrows chunk and stop by reference while lookupResults runs on this thread. It
        // is joined before the iteration ends, so chunk outlives it.
        auto lockupTask = std::async(std::launch::async, [&] { return lockups(cc, chunk, stop); });
        std::vector<Value> records;
        std::exception_ptr lookupError;
        try {
            records = lookupResults(cc, chunk, stop);
        } catch (...) {
            // Kept rather than thrown at once, so the lockup task is collected first; it is
            // rethrown below.
            lookupError = std::current_exception();
        }
        std::map<std::string, Value> lockupRecords;
        try {
            lockupRecords = lockupTask.get();
        } catch (const Cancelled&) {
            // A cancel must end the command instead of passing for missing subtitles. If the
            // lookup failed too, its error is the one reported.
            if (!lookupError) throw;
        } catch (const std::exception&) {
            // Without lockups the chunk is snapshotted without subtitles.
        }
        if (lookupError) std::rethrow_exception(lookupError);
        for (const auto& record : records) {
            std::string id = AppId::text(record.value("trackId", Value()));
            // This test has to come before the assignment below, which creates the entry.
            if (!snapshots.count(id)) order.push_back(id);
            snapshots[id] = snapshotOf(record, lockupRecords, id);
        }
    }

    // Taken once, so a run that crosses midnight still stores all its rows under one day.
    std::string today = day(0);
    Value changes = Value::array();
    // BEGIN IMMEDIATE: a deferred transaction that reads first can fail to
    // upgrade to a write lock under WAL while another writer is active.
    db.transaction(true, [&] {
        for (const auto& id : order) {
            for (const auto& [field, value] : snapshots[id]) {
                // The latest row may be from any earlier day, since an unchanged value adds no
                // row.
                auto latest = db.query("SELECT value FROM listing_history WHERE app_id=? AND cc=? AND field=? "
                                       "ORDER BY day DESC LIMIT 1",
                                       {id, cc, field});
                if (!latest.empty() && textOf(latest.front()[0]) == value) continue;
                // A second snapshot on the same day replaces that day's row. If a price goes from
                // A to B and then to C within a day, the runs report A to B and B to C, but the
                // table keeps only C, and history later shows A to C.
                db.query("INSERT OR REPLACE INTO listing_history VALUES (?,?,?,?,?)", {today, id, cc, field, value});
                if (!latest.empty())
                    changes.push_back({{"app_id", id}, {"field", field}, {"from", latest.front()[0]}, {"to", value}});
            }
        }
    });

    // Ids that were asked for but came back in no record; nothing is stored for them.
    Value missing = Value::array();
    for (const auto& id : ids)
        if (!snapshots.count(id)) missing.push_back(id);
    return {{"app_id", app},
            {"cc", cc},
            {"changes", changes},
            {"checked", static_cast<std::int64_t>(snapshots.size())},
            {"missing", missing},
            {"ok", true}};
}

Reply history(EngineDatabase& db, const std::string& app, const std::string& cc, std::int64_t days) {
    createTable(db);
    std::vector<std::string> ids = watchedIDs(db, app);
    std::map<std::string, Value> names;
    for (auto& row : db.query("SELECT app_id, name FROM rating_apps"))
        names[textOf(row[0])] = row[1].is_null() ? Value(nullptr) : Value(textOf(row[1]));
    std::string first = windowStart(days);

    std::vector<Value> changes;
    for (const auto& id : ids) {
        Value name;
        // The fallbacks apply only to ids without a row in rating_apps; a name stored as null
        // stays null.
        if (auto it = names.find(id); it != names.end()) name = it->second;
        else name = id == app ? std::string("Your app") : id;
        for (const auto& field : historyFields()) {
            // All days are read, not just the window, because the first change inside it needs the
            // row before it as its "from" value.
            auto rows = db.query("SELECT day, value FROM listing_history WHERE app_id=? AND cc=? AND field=? ORDER BY day",
                                 {id, cc, field});
            // The first row is the starting value and has nothing to be compared with, so a field
            // with a single row yields no change.
            for (std::size_t i = 1; i < rows.size(); ++i) {
                std::string rowDay = textOf(rows[i][0]);
                // Days are compared as text here and in the sort below, so their byte order must
                // be their date order.
                if (rowDay < first) continue;
                std::string before = textOf(rows[i - 1][1]), after = textOf(rows[i][1]);
                // Neighbouring rows can be equal: a value that changed and changed back within one
                // day leaves a replaced row that matches the day before.
                if (before == after) continue;
                changes.push_back({{"app_id", id},
                                   {"day", rowDay},
                                   {"field", field},
                                   {"from", before},
                                   {"name", name},
                                   {"ours", id == app},
                                   {"to", after}});
            }
        }
    }
    // Within a day, app ids descend as text, so "9" comes before "10". Stability keeps the field
    // order of historyFields within one app. The references require "day" and "app_id" to be
    // strings, as they are built above.
    std::stable_sort(changes.begin(), changes.end(), [](const Value& a, const Value& b) {
        const auto& dayA = a["day"].get_ref<const std::string&>();
        const auto& dayB = b["day"].get_ref<const std::string&>();
        if (dayA != dayB) return dayA > dayB;
        return a["app_id"].get_ref<const std::string&>() > b["app_id"].get_ref<const std::string&>();
    });

    // Looks at the app's own rows only, not its rivals'; MIN over no rows is null.
    Value since = db.scalar("SELECT MIN(day) FROM listing_history WHERE app_id=? AND cc=?", {app, cc});
    return {{"app_id", app},
            {"cc", cc},
            {"changes", Value(changes)},
            {"days", days},
            {"ok", true},
            {"tracking_since", since.is_null() ? Value(nullptr) : Value(textOf(since))}};
}

}  // namespace Engine
