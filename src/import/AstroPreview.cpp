// Counting what Astro's database holds before anything is written, through
// the same private, read-only copy as the import.

#include <unistd.h>

#include "engine/EngineDatabase.h"
#include "import/AstroCopy.h"
#include "import/AstroImport.h"
#include "import/AstroSchema.h"

namespace AstroImport {
namespace {

std::int64_t integer(const Engine::Value& value) {
    return value.is_number() ? static_cast<std::int64_t>(value.get<double>()) : 0;
}

// A count that reads 0 when its table is missing, a view, or fails otherwise.
std::int64_t countOrZero(EngineDatabase& db, const std::string& table, const std::string& sql) {
    try {
        requirePlainTables(db, {table});
        return integer(db.scalar(sql));
    } catch (const Engine::Failure&) {
        return 0;
    }
}

}  // namespace

std::optional<Preview> preview(const Path& source, const Path& work) {
    Path file = resolve(source);
    std::error_code error;
    if (::access(file.c_str(), R_OK) != 0 || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    try {
        AstroCopy copy(file, work, "astro-preview-");
        EngineDatabase memory(EngineDatabase::defaultURL(), true);
        AstroAttachment attached(memory, copy.file());
        Preview counted;
        try {
            requirePlainTables(memory, {"ZAPPLICATION"});
            counted.apps = integer(
                memory.scalar("SELECT COUNT(*) FROM astro.ZAPPLICATION WHERE CAST(ZAPPID AS TEXT) GLOB '[0-9]*'"));
        } catch (const Engine::Failure&) {
            return std::nullopt;
        }
        counted.keywords = countOrZero(
            memory, "ZKEYWORD",
            "SELECT COUNT(*) FROM (SELECT DISTINCT ZAPPLICATION, lower(trim(ZSTORE)), lower(trim(ZTEXT)) FROM "
            "astro.ZKEYWORD)");
        counted.days = countOrZero(memory, "ZDATAPOINT",
                                   "SELECT COUNT(DISTINCT " + localDay("ZDATE") +
                                       ") FROM astro.ZDATAPOINT WHERE ZDATE IS NOT NULL");
        return counted;
    } catch (const std::exception&) {
        // A preview that cannot be made is shown as "couldn't count"; the
        // import itself reports the reason.
        return std::nullopt;
    }
}

}  // namespace AstroImport
