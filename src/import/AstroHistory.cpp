/*
 * Moves keyword tags, daily ranks and app ratings from the attached astro schema into the engine's
 * own tables, with SQLite doing the filtering and grouping. The lookups come first: entities()
 * supplies the numbers from which ratingJoin() and tagJoin() build table and column names, and the
 * Join they return is handed to importRatings() or importTags(). An empty result means the
 * database lacks that part of the history. Ranks take two steps that share temp.astro_rank:
 * gatherRanks() fills it, then importRanks() reads and drops it.
 */
#include "import/AstroHistory.h"

#include <limits>

#include "engine/EngineDatabase.h"
#include "import/AstroSchema.h"

namespace AstroImport {

std::map<std::string, std::int64_t> entities(EngineDatabase& db) {
    std::map<std::string, std::int64_t> found;
    try {
        // Only this probe sits inside the try, so a Failure from the checks or the full read below
        // reaches the caller instead of passing for a missing table.
        db.query("SELECT 1 FROM astro.Z_PRIMARYKEY LIMIT 1");
    } catch (const Engine::Failure&) {
        return found;  // no entity table: no tags and no rating history
    }
    requirePlainTables(db, {"Z_PRIMARYKEY"});
    for (auto& row : db.query("SELECT Z_NAME, Z_ENT FROM astro.Z_PRIMARYKEY")) {
        if (!row[1].is_number_integer()) continue;
        auto number = row[1].get<std::int64_t>();
        if (number < 1 || number > std::numeric_limits<std::int32_t>::max()) continue;
        // A name that is not text lands under the empty key, which the lookups here never ask for;
        // a repeated name keeps the number of its last row.
        found[row[0].is_string() ? row[0].get<std::string>() : std::string()] = number;
    }
    return found;
}

std::optional<Join> join(EngineDatabase& db, const std::string& table, const std::string& first,
                         const std::string& second) {
    Columns names = columns(db, table);
    if (!names.count(first) || !names.count(second)) return std::nullopt;
    requirePlainTables(db, {table});
    return Join{table, first, second};
}

std::optional<Join> ratingJoin(EngineDatabase& db) {
    auto numbers = entities(db);
    if (!numbers.count("Application") || !numbers.count("Rating")) return std::nullopt;
    // These two joins are thrown away: the calls just prove that the tables and columns
    // importRatings() reads are there.
    if (!join(db, "ZRATING", "Z_PK", "ZSTORE") || !join(db, "ZRATINGDATAPOINT", "ZRATING", "ZDATE")) return std::nullopt;
    // With Application as 2 and Rating as 7, the table is Z_2RATINGS with the columns
    // Z_2APPLICATIONS and Z_7RATINGS.
    std::string a = std::to_string(numbers["Application"]), r = std::to_string(numbers["Rating"]);
    return join(db, "Z_" + a + "RATINGS", "Z_" + a + "APPLICATIONS", "Z_" + r + "RATINGS");
}

std::optional<Join> tagJoin(EngineDatabase& db) {
    auto numbers = entities(db);
    if (!numbers.count("Keyword") || !numbers.count("Tag")) return std::nullopt;
    if (!join(db, "ZTAG", "Z_PK", "ZNAME")) return std::nullopt;
    std::string k = std::to_string(numbers["Keyword"]), t = std::to_string(numbers["Tag"]);
    return join(db, "Z_" + k + "TAGS", "Z_" + k + "KEYWORDS", "Z_" + t + "TAGS");
}

// Identifiers cannot be bound as parameters, so they are quoted into the text. COALESCE makes a
// null name count as blank, and both are left out.
void importTags(EngineDatabase& db, const Join& tags) {
    db.query("INSERT OR IGNORE INTO tags SELECT i.app_id, i.cc, i.term, trim(g.ZNAME)\nFROM astro." +
             quoted(tags.table) + " j JOIN astro.ZTAG g ON g.Z_PK = j." + quoted(tags.second) +
             " JOIN astro_kw i ON i.zpk = j." + quoted(tags.first) + "\nWHERE trim(COALESCE(g.ZNAME, '')) <> ''");
}

std::int64_t gatherRanks(EngineDatabase& db, const Progress& progress, Summary& summary) {
    progress("Importing rank history…");
    // With one MAX aggregate, SQLite takes the plain column ZRANKING from the
    // row that holds the maximum: the day's latest measurement.
    db.script("DROP TABLE IF EXISTS temp.astro_rank;\nCREATE TEMP TABLE astro_rank AS\nSELECT p.ZKEYWORD AS zpk, " +
              localDay("p.ZDATE") +
              " AS day, p.ZRANKING AS rank, MAX(p.ZDATE) AS at\nFROM astro.ZDATAPOINT p WHERE p.ZKEYWORD IN (SELECT "
              "zpk FROM astro_kw) AND p.ZDATE IS NOT NULL\nGROUP BY p.ZKEYWORD, day;");
    // Two keywords measured on the same three days give 3 distinct days but 6 rows. An aggregate
    // without GROUP BY yields one row even for an empty table, so front() has something to read.
    auto counts = db.query("SELECT COUNT(DISTINCT day), COUNT(*) FROM astro_rank");
    auto number = [](const Engine::Value& value) { return value.is_number_integer() ? value.get<std::int64_t>() : 0; };
    summary.rankDays = number(counts.front()[0]);
    return number(counts.front()[1]);
}

void importRanks(EngineDatabase& db) {
    // In the order of the table's key, so each row lands at the end of the
    // table's b-tree; for one key the lowest Astro keyword wins, as before.
    db.query(
        "INSERT OR IGNORE INTO ranks SELECT r.day, i.app_id, i.cc, i.term,\nCASE WHEN typeof(r.rank) IN ('integer', "
        "'real') AND r.rank BETWEEN 1 AND 999 AND r.rank = CAST(r.rank AS INTEGER) THEN r.rank END, NULL\n"
        "FROM astro_rank r JOIN astro_kw i ON i.zpk = r.zpk\n"
        "ORDER BY r.day, i.app_id, i.cc, i.term, r.zpk");
    db.script("DROP TABLE IF EXISTS temp.astro_rank");
}

std::int64_t importRatings(EngineDatabase& db, const Join& ratings) {
    const std::string days =
        "SELECT day, app_id, cc, avg, cnt FROM (\n  SELECT " + localDay("d.ZDATE") +
        " AS day, a.app_id, lower(r.ZSTORE) AS cc,\n         d.ZAVERAGEUSERRATING AS avg, d.ZUSERRATINGCOUNT AS "
        "cnt, MAX(d.ZDATE)\n  FROM astro.ZRATINGDATAPOINT d JOIN astro.ZRATING r ON r.Z_PK = d.ZRATING\n  JOIN "
        "astro." +
        quoted(ratings.table) + " j ON j." + quoted(ratings.second) + " = r.Z_PK JOIN astro_app a ON a.zpk = j." +
        quoted(ratings.first) + "\n  WHERE d.ZDATE IS NOT NULL AND length(r.ZSTORE) = 2\n  GROUP BY a.app_id, cc, day)";
    // Values the ratings reports can read: a missing one stays missing.
    const std::string kept =
        "(avg IS NULL OR typeof(avg) IN ('integer', 'real') AND avg BETWEEN 0 AND 5) AND (cnt IS NULL OR typeof(cnt) "
        "IN ('integer', 'real') AND cnt >= 0 AND cnt = CAST(cnt AS INTEGER))";
    // The condition comes out true or false even for nulls, so this count and the insert below
    // split the same rows between them. Rows the insert ignores as duplicates are not counted as
    // skipped.
    Engine::Value skipped = db.scalar("SELECT COUNT(*) FROM (" + days + ") WHERE NOT (" + kept + ")");
    db.query("INSERT OR IGNORE INTO ratings " + days + "\nWHERE " + kept);
    return skipped.is_number_integer() ? skipped.get<std::int64_t>() : 0;
}

}  // namespace AstroImport
