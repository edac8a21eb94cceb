#pragma once
// Astro's history: keyword tags, daily ranks and app ratings. Tags and rating
// series hang on join tables named after entity numbers that each Astro
// database assigns itself, so the joins are looked up before they are read.
// The steps run inside the import's transaction, after astro_kw and
// astro_app are filled.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "import/AstroImport.h"

class EngineDatabase;

namespace AstroImport {

// A join table with the columns of its two sides.
struct Join {
    std::string table;
    std::string first;
    std::string second;
    bool operator==(const Join&) const = default;
};

// Entity name to entity number from Astro's Z_PRIMARYKEY; only numbers from
// 1 to 2^31-1 are kept, since they become part of table names.
std::map<std::string, std::int64_t> entities(EngineDatabase& db);
std::optional<Join> join(EngineDatabase& db, const std::string& table, const std::string& first,
                         const std::string& second);
std::optional<Join> ratingJoin(EngineDatabase& db);
std::optional<Join> tagJoin(EngineDatabase& db);

void importTags(EngineDatabase& db, const Join& tags);
// Gathers each keyword's daily rank from Astro's points into a temporary
// table, which takes no lock on the keyword database; sets the summary's
// rankDays and returns the number of rank rows gathered.
std::int64_t gatherRanks(EngineDatabase& db, const Progress& progress, Summary& summary);
// Inserts the gathered ranks, inside the import's transaction; a rank that
// is not a whole number from 1 to 999 is stored as none.
void importRanks(EngineDatabase& db);
// Inserts each day's latest rating, leaving out the days whose average is
// not a number from 0 to 5 or whose count is not a whole number from 0 up;
// returns how many were left out.
std::int64_t importRatings(EngineDatabase& db, const Join& ratings);

}  // namespace AstroImport
