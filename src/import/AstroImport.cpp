// The import run: copy Astro's database, attach the copy, check its format,
// read its apps and keywords, write icons, then move everything else with
// set-based statements in one BEGIN IMMEDIATE transaction that also holds
// the counts before and after, so the summary always matches what committed.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <tuple>

#include <unicode/unistr.h>

#include "base/AppId.h"
#include "base/IcuI18n.h"
#include "base/Files.h"
#include "base/Text.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"
#include "import/AstroCopy.h"
#include "import/AstroHistory.h"
#include "import/AstroImport.h"
#include "import/AstroSchema.h"

namespace AstroImport {
namespace {

namespace fs = std::filesystem;

// Each row binds four values, so a full batch binds 1,600 parameters in one statement. A larger
// batch must stay within SQLite's limit on bound parameters.
constexpr std::size_t kBatchRows = 400;
// Icons larger than this are not even read out of Astro's file.
constexpr long long kMaxIconBytes = 8 << 20;

// One app row of Astro's file, keyed by pk. Two rows may carry the same id, so pk and not id is
// what a keyword points to; stores counts the accepted keyword rows of this row by country.
struct AstroApp {
    std::int64_t pk = 0;
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> icon;
    std::map<std::string, std::int64_t> stores;
};

// A keyword row that passed the checks in run: app holds the pk of an AstroApp, cc is two
// lower-case letters, and term is normalised and not empty.
struct AstroKeyword {
    std::int64_t pk = 0;
    std::int64_t app = 0;
    std::string cc;
    std::string term;
};

// A keyword with its app's pk already replaced by the app id, in the column order of the temporary
// table astro_kw.
struct ImportRow {
    std::int64_t pk = 0;
    std::string appId;
    std::string cc;
    std::string term;
};

using Triple = std::tuple<std::string, std::string, std::string>;

// The order is fixed: run reads its before and after counts by position, 0 for added_apps up to 5
// for ratings. A new table belongs at the end.
const std::vector<std::string> kCounted = {"added_apps", "tracked", "ranks", "console_pop", "tags", "ratings"};

using Engine::textOf;

// The country with the most keywords, the alphabetically first on a tie.
std::optional<std::string> topCountry(const AstroApp& app) {
    // The map runs through the codes in ascending order and only a larger count replaces the best,
    // so de 5 and us 5 give de. An app without keywords gives none.
    std::optional<std::string> best;
    std::int64_t most = 0;
    for (const auto& [cc, count] : app.stores)
        if (!best || count > most) best = cc, most = count;
    return best;
}

// SQL that holds for a number from 0 to 100, the range of a popularity and a
// difficulty; anything else in Astro's file would be stored as wrong data.
std::string scoreKept(const std::string& value) {
    // The typeof test also makes the condition false, not NULL, for a NULL or text value, so a
    // caller can put NOT in front of it. Both ends count: 0 and 100 pass, 100.5 does not. The
    // value is pasted in as SQL, so it must be a column expression built by the code.
    return "typeof(" + value + ") IN ('integer', 'real') AND " + value + " BETWEEN 0 AND 100";
}

// Checks the shape only, not whether such a country exists. Capitals fail, which is why the
// keyword query lowers and trims the store first: " US" arrives as "us" and passes, "usa" does
// not.
bool twoLetters(const std::string& cc) {
    return cc.size() == 2 && std::all_of(cc.begin(), cc.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A count in the digit grouping of the user's locale.
std::string grouped(std::int64_t number) {
    const IcuI18n::Calls& icu = IcuI18n::calls();
    UErrorCode status = U_ZERO_ERROR;
    // The deleter closes the formatter on each way out. A null locale means ICU's default one.
    std::unique_ptr<UNumberFormat, decltype(icu.numberClose)> format(
        icu.numberOpen(UNUM_DECIMAL, nullptr, 0, nullptr, nullptr, &status), icu.numberClose);
    if (U_FAILURE(status) || !format) return std::to_string(number);
    UChar digits[64];
    int32_t length = icu.numberFormat(format.get(), number, digits, 64, nullptr, &status);
    // ICU returns the length it needs even when that exceeds the buffer, so the length is checked
    // before the buffer is read. A failure gives the plain digits instead: the number is only for
    // display and must not stop the import.
    if (U_FAILURE(status) || length > 64) return std::to_string(number);
    std::string out;
    return icu::UnicodeString(digits, length).toUTF8String(out);
}

// Tests in the order that gives the most useful message: missing, then unreadable, then not a
// file. The status follows symbolic links, so a link to a regular file passes.
void checkSource(const fs::path& file) {
    std::error_code error;
    auto status = fs::status(file, error);
    if (!fs::exists(status)) throw Engine::Failure("Astro's database wasn't found at " + file.string() + ".");
    if (::access(file.c_str(), R_OK) != 0)
        throw Engine::Failure("Ostralyn can't read Astro's database. Choose the file yourself, or give "
                              "yourself read permission on the file.");
    if (!fs::is_regular_file(status)) throw Engine::Failure("That file isn't an Astro database (not a regular file).");
}

// The temporary tables of one run, dropped at its every ending.
class TempTables {
public:
    // Drops first, so that a table left on a connection that is used again cannot make the CREATE
    // fail. zpk is Astro's Z_PK in both tables, which lets later statements join them to the
    // attached file.
    explicit TempTables(EngineDatabase& db) : db_(db) {
        db.script("DROP TABLE IF EXISTS temp.astro_kw; CREATE TEMP TABLE astro_kw (zpk INTEGER PRIMARY KEY, app_id "
                  "TEXT, cc TEXT, term TEXT);DROP TABLE IF EXISTS temp.astro_app; CREATE TEMP TABLE astro_app (zpk "
                  "INTEGER PRIMARY KEY, app_id TEXT);");
    }
    // IF EXISTS is needed because a run can end before first_kw or astro_rank was made. The catch
    // keeps the exception inside: one that left a destructor would end the program.
    ~TempTables() {
        try {
            db_.script("DROP TABLE IF EXISTS temp.astro_kw; DROP TABLE IF EXISTS temp.astro_app; DROP TABLE IF EXISTS "
                       "temp.first_kw; DROP TABLE IF EXISTS temp.astro_rank;");
        } catch (const Engine::Failure&) {
            // Clean-up never fails the run; the connection's temp schema ends with it anyway.
        }
    }
    // A copy would drop the tables while the run still uses them.
    TempTables(const TempTables&) = delete;
    TempTables& operator=(const TempTables&) = delete;

private:
    EngineDatabase& db_;
};

// The page cache of the import's connection, sized for the rank rows it
// writes (with SQLite's default of about 2 MB the table and its index spill
// to the file again and again) and put back when the run ends.
class PageCache {
public:
    // A million rank rows ask for 62,500 KiB. Up to 131,072 rows the lower bound of 8 MiB applies,
    // and from 4,194,304 rows the upper bound of 256 MiB.
    PageCache(EngineDatabase& db, std::int64_t rankRows) : db_(db) {
        // Rows go in at the end of the table, so the pages written at random
        // are those of the term index: about 64 bytes a row.
        const std::int64_t kib = std::clamp<std::int64_t>(rankRows * 64 / 1024, kMinCacheKiB, kMaxCacheKiB);
        // The destructor relies on this order: the first saved value belongs to main, the second
        // to temp.
        for (const char* schema : {"main", "temp"}) {
            saved_.push_back(db.scalar(std::string("PRAGMA ") + schema + ".cache_size"));
            // A negative cache_size is an amount in KiB, a positive one a number of pages. The
            // saved value keeps its sign, so it can be written back as it was read.
            db.script(std::string("PRAGMA ") + schema + ".cache_size=" + std::to_string(-kib));
        }
    }
    ~PageCache() {
        try {
            for (std::size_t i = 0; i < saved_.size(); ++i)
                if (saved_[i].is_number_integer())
                    db_.script(std::string("PRAGMA ") + (i == 0 ? "main" : "temp") +
                               ".cache_size=" + std::to_string(saved_[i].get<std::int64_t>()));
        } catch (const Engine::Failure&) {
            // Setting a pragma does not fail on an open connection; nothing is left to undo.
        }
    }
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    static constexpr std::int64_t kMinCacheKiB = 8 << 10;
    static constexpr std::int64_t kMaxCacheKiB = 256 << 10;

private:
    EngineDatabase& db_;
    // The former cache_size of main, then of temp.
    std::vector<Engine::Value> saved_;
};

}  // namespace

// A missing first app or country becomes an empty value, so the reply has the same keys after
// every run.
Engine::Reply Summary::object() const {
    auto optional = [](const std::optional<std::string>& text) { return text ? Engine::Value(*text) : Engine::Value(); };
    return {{"ok", true},
            {"apps", apps},
            {"apps_new", appsNew},
            {"keywords", keywords},
            {"keywords_existing", keywordsExisting},
            {"countries", countries},
            {"popularity", popularity},
            {"rank_days", rankDays},
            {"rank_rows", rankRows},
            {"tags", tags},
            {"rating_days", ratingDays},
            {"astro_apps", astroApps},
            {"astro_keywords", astroKeywords},
            {"skipped_apps", skippedApps},
            {"skipped_popularity", skippedPopularity},
            {"skipped_difficulty", skippedDifficulty},
            {"skipped_ratings", skippedRatings},
            {"first_app", optional(firstApp)},
            {"first_cc", optional(firstCountry)}};
}

// An integer and a text cell end in the same text form, so both pass the same check. A value of
// another type, such as a real number, leaves the text empty.
std::optional<std::string> appId(const Engine::Value& value) {
    std::string id;
    if (value.is_number_integer()) {
        id = AppId::text(value);
    } else if (value.is_string()) {
        id = value.get<std::string>();
        auto first = id.find_first_not_of(" \t");
        auto last = id.find_last_not_of(" \t");
        // Text of blanks alone has no first character to find, and substr would throw on that
        // position. Otherwise " 123456 " becomes "123456".
        id = first == std::string::npos ? std::string() : id.substr(first, last - first + 1);
    }
    if (!AppId::valid(id)) return std::nullopt;
    return id;
}

// The main prefix matters: SQLite looks up a bare name among the temporary tables first. The table
// name is pasted into the SQL, so pass only names fixed in the code.
std::int64_t count(EngineDatabase& db, const std::string& table) {
    Engine::Value value = db.scalar("SELECT COUNT(*) FROM main." + table);
    return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

// Works in three stages: reading Astro's copy into memory, filling temporary tables, then writing
// everything under the write lock. The local objects undo their work in reverse order: cache size,
// temporary tables, attachment, copy. Keep their declarations in this order, since the temporary
// tables and the attachment are used until the last statement.
Summary run(const Path& source, EngineDatabase& into, const Path& work, const std::optional<Path>& icons,
            const Progress& progress) {
    // The working copy goes beside the database: a read-only one fails here
    // with the reason rather than at the copy or the first write.
    if (const auto& why = into.readOnly())
        throw Engine::Failure("Ostralyn can't import into the keyword database: " + *why + ".");
    const fs::path file = resolve(source);
    checkSource(file);
    progress("Copying Astro's database…");
    AstroCopy copy(file, work, "astro-import-");
    // Declared after the copy, so it is released before the copy goes. The statements below reach
    // the file under the schema name astro.
    AstroAttachment attached(into, copy.file());

    Columns appColumns, keywordColumns;
    try {
        appColumns = columns(into, "ZAPPLICATION");
        keywordColumns = columns(into, "ZKEYWORD");
    } catch (const Engine::Failure& error) {
        throw Engine::Failure("That file isn't an Astro database (" + error.message() + ").");
    }
    requirePlainTables(into, {"ZAPPLICATION", "ZKEYWORD", "ZDATAPOINT"});
    auto has = [](const Columns& set, std::initializer_list<const char*> names) {
        return std::all_of(names.begin(), names.end(), [&](const char* name) { return set.count(name) > 0; });
    };
    // Only these columns are required. The others, such as ZICON, ZPOPULARITY, ZDIFFICULTY and
    // ZNOTE, are looked up in the column sets before use, so a file without them still imports.
    if (!has(appColumns, {"Z_PK", "ZAPPID"}) || !has(keywordColumns, {"Z_PK", "ZAPPLICATION", "ZSTORE", "ZTEXT"}))
        throw Engine::Failure("That file isn't an Astro database: it has no apps and keywords in Astro's format.");
    // Taken once, so a run that passes midnight still stamps its rows with one date.
    const std::string today = Engine::day(0);
    progress("Reading apps and keywords…");

    std::map<std::int64_t, AstroApp> apps;
    std::int64_t skippedApps = 0;
    // An icon stored with another type counts by its bytes, as a BLOB would.
    std::string iconColumn = appColumns.count("ZICON")
                                 ? "CASE WHEN length(a.ZICON) <= " + std::to_string(kMaxIconBytes) +
                                       " THEN CAST(a.ZICON AS BLOB) END"
                                 : "NULL";
    // Read cell by cell: a row of values holds no bytes, and the icon is bytes.
    into.each("SELECT a.Z_PK, a.ZAPPID, " + col("ZNAME", appColumns, "a") + ", " + iconColumn +
                  " FROM astro.ZAPPLICATION a",
              {}, [&](const EngineDatabase::Cells& row) {
                  Engine::Value pk = row.value(0);
                  // No keyword can refer to a row without an integer key. Such a row is passed
                  // over and not counted as skipped.
                  if (!pk.is_number_integer()) return;
                  auto id = appId(row.value(1));
                  if (!id) {
                      ++skippedApps;
                      return;
                  }
                  AstroApp app{pk.get<std::int64_t>(), *id, std::nullopt, std::nullopt, {}};
                  Engine::Value name = row.value(2);
                  if (name.is_string()) {
                      std::string trimmed = Text::trim(name.get<std::string>());
                      if (!trimmed.empty()) app.name = trimmed;
                  }
                  // The type first: reading a BLOB as text turns its cell into text.
                  if (row.type(3) == EngineDatabase::Cells::Type::blob && !row.text(3).empty())
                      app.icon = std::string(row.text(3));
                  apps[app.pk] = std::move(app);
              });

    // Holds accepted rows in Z_PK order, repeats included.
    std::vector<AstroKeyword> keywords;
    for (auto& row : into.query("SELECT k.Z_PK, k.ZAPPLICATION, lower(trim(k.ZSTORE)), k.ZTEXT, " +
                                col("ZPOPULARITY", keywordColumns, "k") + "\nFROM astro.ZKEYWORD k ORDER BY k.Z_PK")) {
        if (!row[0].is_number_integer() || !row[1].is_number_integer()) continue;
        auto app = apps.find(row[1].get<std::int64_t>());
        // The app row was left out above, so its keywords go with it.
        if (app == apps.end()) continue;
        AstroKeyword keyword{row[0].get<std::int64_t>(), app->first, textOf(row[2]), Engine::norm(textOf(row[3]))};
        if (!twoLetters(keyword.cc) || keyword.term.empty()) continue;
        // Counted only after the checks, so the ranking of apps and the choice of country rest on
        // keywords that are really imported.
        app->second.stores[keyword.cc] += 1;
        keywords.push_back(std::move(keyword));
    }

    Summary summary;
    summary.astroApps = static_cast<std::int64_t>(apps.size());
    summary.skippedApps = skippedApps;
    // Distinct by app id, country and normalised term: a term listed under two Astro rows of the
    // same app counts once.
    std::set<Triple> astroTriples;
    for (const auto& keyword : keywords) astroTriples.emplace(apps[keyword.app].id, keyword.cc, keyword.term);
    summary.astroKeywords = static_cast<std::int64_t>(astroTriples.size());

    // Apps already added first, then real App Store ids (6 digits or more),
    // then apps with more keywords, then the older Astro row.
    std::set<std::string> added;
    for (auto& row : into.query("SELECT app_id FROM added_apps")) added.insert(textOf(row[0]));
    // Points into the map, so apps must not lose entries while sorted and imported are in use.
    std::vector<const AstroApp*> sorted;
    for (const auto& [pk, app] : apps) sorted.push_back(&app);
    // The smaller tuple comes first, hence 0 for the preferred case and the negated total. An
    // added app with 2 keywords gives (0, 0, -2, pk) and precedes a new one with 50 at (1, 0, -50,
    // pk). The unique pk at the end settles every tie, so the order is the same on each run.
    auto rank = [&](const AstroApp* app) {
        std::int64_t total = 0;
        for (const auto& [cc, n] : app->stores) total += n;
        return std::make_tuple(added.count(app->id) ? 0 : 1, app->id.size() < 6 ? 1 : 0, -total, app->pk);
    };
    std::sort(sorted.begin(), sorted.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });
    // For rows that share an id the best ranked one supplies name, icon and country. The keywords
    // of the others still come in, because they are matched by id.
    std::vector<const AstroApp*> imported;
    std::set<std::string> importedIds;
    for (const AstroApp* app : sorted)
        if (importedIds.insert(app->id).second) imported.push_back(app);

    // Keeps repeated triples, as astro_kw has one row for each Z_PK; the set beside it holds the
    // distinct ones for the totals.
    std::vector<ImportRow> rows;
    std::set<Triple> triples;
    std::set<std::string> countries;
    for (const auto& keyword : keywords) {
        const std::string& id = apps[keyword.app].id;
        if (!importedIds.count(id)) continue;
        rows.push_back({keyword.pk, id, keyword.cc, keyword.term});
        triples.emplace(id, keyword.cc, keyword.term);
        countries.insert(keyword.cc);
    }
    // AstroImporter::fraction reads the stage from the first words of these messages, so change
    // both together.
    progress("Importing " + std::to_string(imported.size()) + " apps and " +
             grouped(static_cast<std::int64_t>(triples.size())) + " keywords…");

    std::map<std::string, std::string> iconPaths;
    if (icons) {
        // An app that has an icon keeps it, as the upsert below also ensures, so no file is
        // written for it. This happens before the write transaction, which therefore never waits
        // for image work.
        std::set<std::string> withIcon;
        for (auto& row : into.query("SELECT app_id FROM added_apps WHERE icon IS NOT NULL AND icon<>''"))
            withIcon.insert(textOf(row[0]));
        for (const AstroApp* app : imported) {
            if (withIcon.count(app->id) || !app->icon) continue;
            auto bytes = png(*app->icon);
            if (!bytes) continue;
            std::error_code ignored;
            fs::create_directories(*icons, ignored);
            fs::path target = *icons / ("astro-" + app->id + ".png");
            try {
                Files::writeAtomically(target, *bytes, 0644);
                // Recorded only after the write succeeded, so the database gets no path to an icon
                // that could not be written.
                iconPaths[app->id] = target.string();
            } catch (const Files::WriteFailure&) {
                // The app is imported without its icon, as when Astro kept none.
            }
        }
    }

    TempTables temporary(into);
    auto ratings = ratingJoin(into);
    auto tags = tagJoin(into);
    // An empty column set means that the file has no data points; both rank steps are then left
    // out.
    const bool dataPoints = !columns(into, "ZDATAPOINT").empty();

    // Astro's side is gathered into temporary tables first: that takes no
    // lock on the keyword database, so the write lock below covers only the
    // writes themselves.
    std::int64_t rankRows = 0;
    into.transaction(false, [&] {
        // Takes every Astro row of an imported id, not only the one that won the ranking, so data
        // tied to a duplicate row can still be matched to its app.
        for (const auto& [pk, app] : apps)
            if (importedIds.count(app.id)) into.query("INSERT INTO astro_app VALUES (?,?)", {pk, app.id});
        // 1,000 rows go in as 400, 400 and 200. Without rows the loop does not run, so no VALUES
        // list is ever empty.
        for (std::size_t start = 0; start < rows.size(); start += kBatchRows) {
            std::size_t end = std::min(rows.size(), start + kBatchRows);
            std::string sql = "INSERT INTO astro_kw VALUES ";
            EngineDatabase::Params params;
            for (std::size_t i = start; i < end; ++i) {
                sql += i == start ? "(?,?,?,?)" : ",(?,?,?,?)";
                params.insert(params.end(), {rows[i].pk, rows[i].appId, rows[i].cc, rows[i].term});
            }
            into.query(sql, params);
        }
        // Keeps the lowest Z_PK of each triple. Popularity, difficulty and note are taken from
        // that row alone, so repeats cannot compete or be counted twice.
        into.script("DROP TABLE IF EXISTS temp.first_kw; CREATE TEMP TABLE first_kw AS SELECT MIN(zpk) AS zpk FROM "
                    "astro_kw GROUP BY app_id, cc, term;");
        if (dataPoints) rankRows = gatherRanks(into, progress, summary);
    });
    // Made only now because its size depends on the gathered rank rows. It lives until the write
    // transaction has ended.
    PageCache cache(into, rankRows);

    return into.transaction(true, [&] {
        // Counted under the write lock, so no other connection can add rows between the two counts
        // and distort the differences.
        std::vector<std::int64_t> before;
        for (const auto& table : kCounted) before.push_back(count(into, table));

        for (const AstroApp* app : imported) {
            Engine::Value name = app->name ? Engine::Value(*app->name) : Engine::Value();
            auto icon = iconPaths.find(app->id);
            Engine::Value iconPath = icon != iconPaths.end() ? Engine::Value(icon->second) : Engine::Value();
            // An app already present only has its gaps filled: its own name and icon win, and its
            // country and date stay. A new app without keywords gets "us".
            into.query("INSERT INTO added_apps VALUES (?,?,?,?,?) ON CONFLICT (app_id) DO UPDATE SET\nname=COALESCE("
                       "added_apps.name, excluded.name), icon=COALESCE(NULLIF(added_apps.icon, ''), excluded.icon)",
                       {app->id, name, iconPath, topCountry(*app).value_or("us"), today});
            // Here the preference is the other way round: Astro's name replaces the stored one,
            // which stays only when Astro has none.
            into.query("INSERT INTO rating_apps VALUES (?,?,?) ON CONFLICT (app_id) DO UPDATE SET "
                       "name=COALESCE(excluded.name, rating_apps.name)",
                       {app->id, name, today});
        }
        // A keyword already tracked keeps its row with its date and origin. The count of new
        // keywords below depends on that.
        into.query("INSERT OR IGNORE INTO tracked SELECT app_id, cc, term, ?, 'astro' FROM astro_kw ORDER BY zpk",
                   {today});
        // A damaged file's values are left out, as put-pop refuses them, and counted.
        const std::string firstRows = "\nFROM astro_kw i JOIN astro.ZKEYWORD k ON k.Z_PK = i.zpk WHERE i.zpk IN "
                                      "(SELECT zpk FROM first_kw)";
        // Counts values that are present but refused; NULL means that Astro had none and is not
        // counted. For popularity, the values 55, 55.5, 'x' and NULL give 2.
        auto leftOut = [&](const std::string& value, const std::string& kept) {
            return into.scalar("SELECT COUNT(*)" + firstRows + " AND " + value + " IS NOT NULL AND NOT (" + kept + ")")
                .get<std::int64_t>();
        };
        // Built with col because the meta insert below also runs for a file that has ZNOTE but no
        // ZDIFFICULTY.
        const std::string difficulty = col("ZDIFFICULTY", keywordColumns, "k");
        if (keywordColumns.count("ZPOPULARITY")) {
            const std::string pop = "k.ZPOPULARITY";
            // A real number without a fraction is accepted: 55.0 is stored as 55, while 55.5 is
            // left out.
            const std::string kept = scoreKept(pop) + " AND " + pop + " = CAST(" + pop + " AS INTEGER)";
            summary.skippedPopularity = leftOut(pop, kept);
            std::string day = keywordColumns.count("ZLASTUPDATE") ? localDay("k.ZLASTUPDATE") : "NULL";
            // The row names no app, so two apps with the same term and country can offer the same
            // entry. The order by zpk then lets the older Astro row go first, and OR IGNORE leaves
            // existing entries alone. A row without an update time is dated today.
            into.query("INSERT OR IGNORE INTO console_pop SELECT COALESCE(" + day + ", ?), i.cc, i.term, CAST(" + pop +
                           " AS INTEGER), 'astro'" + firstRows + " AND " + kept + "\nORDER BY i.zpk",
                       {today});
        }
        if (keywordColumns.count("ZDIFFICULTY")) summary.skippedDifficulty = leftOut(difficulty, scoreKept(difficulty));
        if (keywordColumns.count("ZDIFFICULTY") || keywordColumns.count("ZNOTE")) {
            // On a conflict Astro's difficulty wins if it is valid, but a note already in the
            // database is kept. A blank note becomes NULL and so never hides one. The WHERE clause
            // also lets SQLite tell ON CONFLICT from the ON of a join.
            into.query("INSERT INTO meta SELECT i.app_id, i.cc, i.term, CASE WHEN " + scoreKept(difficulty) +
                       " THEN " + difficulty + " END, NULLIF(trim(" + col("ZNOTE", keywordColumns, "k") +
                       "), '')\nFROM astro_kw i JOIN astro.ZKEYWORD k ON k.Z_PK = i.zpk WHERE i.zpk IN (SELECT zpk FROM "
                       "first_kw)\nON CONFLICT (app_id, cc, term) DO UPDATE SET "
                       "astro_difficulty=COALESCE(excluded.astro_difficulty, meta.astro_difficulty),\nnote=COALESCE("
                       "meta.note, excluded.note)");
        }
        if (tags) importTags(into, *tags);
        // Runs under the same condition as gatherRanks above, which has to come first.
        if (dataPoints) importRanks(into);
        if (ratings) summary.skippedRatings = importRatings(into, *ratings);

        // Must follow the last insert and still lie inside the transaction.
        std::vector<std::int64_t> after;
        for (const auto& table : kCounted) after.push_back(count(into, table));
        summary.appsNew = after[0] - before[0];
        summary.keywords = after[1] - before[1];
        summary.rankRows = after[2] - before[2];
        summary.popularity = after[3] - before[3];
        summary.tags = after[4] - before[4];
        summary.ratingDays = after[5] - before[5];
        // With 40 distinct triples and tracked growing from 120 to 150 rows, 30 keywords are new
        // and 10 existed before.
        summary.keywordsExisting = static_cast<std::int64_t>(triples.size()) - summary.keywords;
        summary.countries = static_cast<std::int64_t>(countries.size());
        summary.apps = static_cast<std::int64_t>(imported.size());
        // The front app is the best ranked one, not the first in Astro's file. Its country stays
        // empty when it has no keywords.
        if (!imported.empty()) {
            summary.firstApp = imported.front()->id;
            summary.firstCountry = topCountry(*imported.front());
        }
        return summary;
    });
}

}  // namespace AstroImport
