#pragma once
// Generator of large keyword databases for the rank benchmarks, written by
// SQLite itself from recursive row sources. Days run up to today, so a file
// is kept (in the temporary folder) for the day it was made and rebuilt on
// another day.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"

namespace RankFixture {

inline const std::string kBoardApp = "1000000001";

inline std::filesystem::path folder() {
    auto path = std::filesystem::temp_directory_path() / "ostralyn-bench";
    std::filesystem::create_directories(path);
    return path;
}

// Builds the file with `fill` unless today's copy exists; a half-built file never takes its name.
template <typename Fill>
std::filesystem::path cached(const std::string& name, Fill fill) {
    auto path = folder() / (name + "-" + Engine::day(0) + ".sqlite");
    if (std::filesystem::exists(path)) return path;
    // Copies of earlier days are large and stale.
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        std::string file = entry.path().filename().string();
        if (file.rfind(name + "-", 0) == 0 && entry.path().extension() == ".sqlite") std::filesystem::remove(entry.path());
    }
    auto partial = folder() / (name + "-" + std::to_string(getpid()) + ".partial");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(partial.string() + suffix);
    {
        EngineDatabase db(partial);
        db.transaction(true, [&] { fill(db); });
        db.script("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::filesystem::rename(partial, path);
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(partial.string() + suffix);
    return path;
}

// Ten leading apps in the shape of the result-page writer; the first is named after the keyword.
inline std::string pageSql(const std::string& term) {
    std::string rest;
    for (int i = 2; i <= 10; ++i)
        rest += ",{\"id\":" + std::to_string(100000 + i) + ",\"name\":\"Rival App " + std::to_string(i) +
                "\",\"rating\":4.6,\"ratings\":" + std::to_string(1000 * i) + ",\"seller\":\"Rival Ltd\"}";
    return "'[{\"id\":100001,\"name\":\"' || " + term + " || ' Pro\",\"rating\":4.7,\"ratings\":52000,"
           "\"seller\":\"Leader Inc\"}" + rest + "]'";
}

// A rank row for every tracked keyword on each of the last `days` days; one in six misses.
inline void dailyRanks(EngineDatabase& db, int days) {
    db.query("WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM d WHERE n<?)\n"
             "INSERT INTO ranks SELECT date('now','localtime','-'||d.n||' days'), t.app_id, t.cc, t.term,\n"
             "  CASE WHEN abs(random())%6=0 THEN NULL ELSE 1+abs(random())%200 END, 200\n"
             "FROM d CROSS JOIN tracked t",
             {days - 1});
}

// One app's board in "us": `terms` keywords ranked every day for `days` days,
// a result page per keyword every week, tags, notes, Astro difficulties,
// console measurements and monthly reports.
inline std::filesystem::path board(int terms, int days) {
    return cached("board-" + std::to_string(terms) + "x" + std::to_string(days), [&](EngineDatabase& db) {
        db.query("WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM k WHERE n<?)\n"
                 "INSERT INTO tracked SELECT ?, 'us', 'keyword ' || n, date('now','localtime','-400 days'), 'manual' FROM k",
                 {terms - 1, kBoardApp});
        dailyRanks(db, days);
        db.query("WITH RECURSIVE w(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM w WHERE n<?)\n"
                 "INSERT INTO serp SELECT date('now','localtime','-'||(w.n*7)||' days'), t.cc, t.term, " +
                     pageSql("t.term") + ", (abs(random())%1000)/10.0\nFROM w CROSS JOIN tracked t",
                 {days / 7});
        db.script("INSERT INTO tags SELECT app_id, cc, term, 'focus' FROM tracked WHERE rowid%3=0;"
                  "INSERT INTO tags SELECT app_id, cc, term, 'brand' FROM tracked WHERE rowid%5=0;"
                  "INSERT INTO meta SELECT app_id, cc, term, CASE WHEN rowid%7=0 THEN 40+rowid%50 END,"
                  "  CASE WHEN rowid%4=0 THEN 'check the title, \"soon\"' END FROM tracked WHERE rowid%4=0 OR rowid%7=0;"
                  "INSERT INTO console_pop SELECT date('now','localtime','-'||(d*10)||' days'), cc, term, abs(random())%100,"
                  "  'console' FROM tracked CROSS JOIN (SELECT 0 AS d UNION ALL SELECT 1 UNION ALL SELECT 2);"
                  "WITH RECURSIVE m(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM m WHERE n<12)\n"
                  "INSERT INTO popularity SELECT printf('2025-%02d', m.n), cc, 'all', term, abs(random())%100, 3, 50, 9"
                  "  FROM m CROSS JOIN tracked;");
    });
}

// `apps` x `countries` app-country pairs, each with `terms` keywords ranked
// every day for `days` days up to today and a result page of every keyword
// every week up to today: a database on which a catch-up pass finds
// everything current.
inline std::filesystem::path pairs(int apps, int countries, int terms, int days) {
    std::string name = "pairs-" + std::to_string(apps) + "x" + std::to_string(countries) + "x" + std::to_string(terms) +
                       "x" + std::to_string(days);
    return cached(name, [&](EngineDatabase& db) {
        static const char* const codes[] = {"us", "de", "gb", "fr", "jp", "it", "es", "ca", "au", "br"};
        for (int c = 0; c < countries && c < 10; ++c)
            db.query("WITH RECURSIVE a(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM a WHERE n<?),\n"
                     "k(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM k WHERE n<?)\n"
                     "INSERT INTO tracked SELECT CAST(2000000000+a.n AS TEXT), ?, 'kw ' || k.n, '2025-01-01', 'manual'"
                     " FROM a CROSS JOIN k",
                     {apps - 1, terms - 1, codes[c]});
        dailyRanks(db, days);
        db.query("WITH RECURSIVE w(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM w WHERE n<?)\n"
                 "INSERT INTO serp SELECT date('now','localtime','-'||(w.n*7)||' days'), k.cc, k.term, " +
                     pageSql("k.term") + ", (abs(random())%1000)/10.0\n"
                     "FROM w CROSS JOIN (SELECT DISTINCT cc, term FROM tracked) k",
                 {days / 7});
        db.script("INSERT INTO console_pop SELECT date('now','localtime','-3 days'), cc, term, abs(random())%100, 'console'"
                  " FROM (SELECT DISTINCT cc, term FROM tracked);");
    });
}

}  // namespace RankFixture
