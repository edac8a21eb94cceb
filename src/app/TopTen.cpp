/*
 * Counts top-10 keywords by running one prepared query once per app over a connection of its own.
 * Failures don't reach the caller as errors: they show only as missing entries.
 */
#include "app/TopTen.h"

#include <sqlite3.h>

#include <memory>

#include "engine/EngineDatabase.h"

namespace TopTen {
namespace {

// Only the newest rank row decides: a term at 8 yesterday and 14 today is not counted. Without
// rank rows the subquery is NULL, which also fails BETWEEN.
constexpr const char* kCount =
    "SELECT COUNT(*) FROM tracked t WHERE t.app_id = ?1 AND t.cc = ?2 AND\n"
    "  (SELECT r.rank FROM ranks r WHERE r.app_id = t.app_id AND r.cc = t.cc AND r.term = t.term\n"
    "   ORDER BY r.day DESC LIMIT 1) BETWEEN 1 AND 10";

}  // namespace

std::map<std::string, std::int64_t> counts(const std::vector<std::string>& apps,
                                           const std::map<std::string, std::string>& cc,
                                           const std::filesystem::path& database) {
    std::map<std::string, std::int64_t> out;
    // The engine's rule for reading: a missing file stays missing, and a file
    // in a folder this user cannot write is read as the engine reads it.
    std::unique_ptr<EngineDatabase> reader;
    try {
        reader = EngineDatabase::reader(database);
    } catch (const std::exception&) {
        return out;
    }
    sqlite3* db = reader->handle();
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kCount, -1, &statement, nullptr) == SQLITE_OK) {
        for (const std::string& app : apps) {
            auto found = cc.find(app);
            const std::string country = found == cc.end() ? "us" : found->second;
            sqlite3_bind_text(statement, 1, app.c_str(), static_cast<int>(app.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, country.c_str(), static_cast<int>(country.size()), SQLITE_TRANSIENT);
            // COUNT yields a row even when nothing matches, so an app with no top-10 keyword gets
            // 0.
            if (sqlite3_step(statement) == SQLITE_ROW) out[app] = sqlite3_column_int64(statement, 0);
            // SQLite refuses new bindings on a stepped statement until it is reset.
            sqlite3_reset(statement);
        }
    }
    sqlite3_finalize(statement);
    return out;
}

}  // namespace TopTen
