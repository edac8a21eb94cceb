// Starting to track keywords for an app, and removing an app with all it recorded.

#include "engine/EngineTracking.h"

#include <set>

#include "base/Unique.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"

namespace Engine {
namespace {

// Adds keywords for an app in one country, and removes an app together with its stored rows. Both
// operations refuse an app that has no added_apps row, and both make their changes inside one
// transaction, so a failure part way leaves no half-finished state. Removal also clears ratings,
// but only for ids that nothing else refers to.
bool isAdded(EngineDatabase& db, const std::string& app) {
    Value count = db.scalar("SELECT COUNT(*) FROM added_apps WHERE app_id=?", {app});
    return count.is_number() && number(count) != 0;
}

}  // namespace

Reply track(EngineDatabase& db, const std::string& app, const std::string& cc,
            const std::vector<std::string>& keywords, const std::string& source) {
    std::string today = day(0);
    std::vector<std::string> terms;
    for (const auto& keyword : keywords)
        if (auto term = norm(keyword); !term.empty()) terms.push_back(std::move(term));
    // Repeats must go before the insert loop, which would otherwise count the same new term twice.
    terms = unique(terms);

    if (!isAdded(db, app)) throw Failure("Add this app first. Ostralyn tracks keywords only for apps you've added.");

    std::int64_t added = db.transaction(true, [&] {
        // Read before inserting, to tell new terms from old ones. With a and b already tracked,
        // adding a and c gives added 1.
        std::set<std::string> existing;
        for (auto& row : db.query("SELECT term FROM tracked WHERE app_id=? AND cc=?", {app, cc}))
            existing.insert(textOf(row[0]));
        std::int64_t fresh = 0;
        for (const auto& term : terms) {
            // OR IGNORE leaves an existing row alone, so it keeps the day and source it was first
            // stored with.
            db.query("INSERT OR IGNORE INTO tracked VALUES (?,?,?,?,?)", {app, cc, term, today, source});
            fresh += existing.count(term) ? 0 : 1;
        }
        return fresh;
    });
    Value count = db.scalar("SELECT COUNT(*) FROM tracked WHERE app_id=? AND cc=?", {app, cc});
    return {{"added", added}, {"dropped", 0}, {"ok", true}, {"tracked", count}};
}

Reply removeApp(EngineDatabase& db, const std::string& app) {
    if (app.empty()) throw Failure("Which app? Pass its App Store id.");
    if (!isAdded(db, app)) throw Failure("That app isn't in Ostralyn.");
    // Counted before the rows are deleted. A term tracked in several countries counts once, so
    // "photo" in us and gb adds 1.
    Value distinct = db.scalar("SELECT COUNT(DISTINCT term) FROM tracked WHERE app_id=?", {app});
    std::int64_t keywords = distinct.is_number_integer() ? distinct.get<std::int64_t>() : 0;

    db.transaction(true, [&] {
        std::vector<std::string> ids{app};
        // The rival ids must be collected now, because the loop below deletes the rows that name
        // them.
        for (auto& row : db.query("SELECT rival_id FROM rivals WHERE app_id=?", {app})) ids.push_back(textOf(row[0]));
        // SQL cannot bind a table name, so it is joined into the text. Keep this list to fixed
        // literals.
        for (const char* table : {"tracked", "ranks", "meta", "tags", "ads_terms", "rivals", "added_apps"})
            db.query(std::string("DELETE FROM ") + table + " WHERE app_id=?", {app});
        // The table may not exist in this database, and deleting from a missing table would fail
        // and undo the whole removal.
        Value history = db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='listing_history'");
        if (number(history) > 0) db.query("DELETE FROM listing_history WHERE app_id=?", {app});
        // Ratings go only when no added app and no remaining rival row still names the id.
        for (const auto& id : ids) {
            // Runs after the deletes, so it sees only references from other apps. A rival that
            // another app also lists still counts 1 and keeps its ratings; the same holds for the
            // removed app itself.
            Value references = db.scalar(
                "SELECT (SELECT COUNT(*) FROM rivals WHERE rival_id=?) + (SELECT COUNT(*) FROM added_apps WHERE app_id=?)",
                {id, id});
            if (references.is_number() && number(references) != 0) continue;
            db.query("DELETE FROM ratings WHERE app_id=?", {id});
            db.query("DELETE FROM rating_apps WHERE app_id=?", {id});
        }
    });
    return {{"app_id", app}, {"keywords", keywords}, {"ok", true}};
}

}  // namespace Engine
