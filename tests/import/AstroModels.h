#pragma once
// Astro databases shared by the import tests, and a dump of the keyword
// database for before/after comparisons.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/EngineDatabase.h"
#include "fakes/astro/AstroFixture.h"

namespace AstroModels {

using AstroFixture::date;

// One of everything the import handles, with the awkward rows beside the
// good ones. What it must give, counted by hand:
// - apps: ids 1234567890 (rows 1 and 3), 987654321 (row 2), 4242 (row 10, no
//   keywords); rows 4 to 9 have no usable id (NULL, real, empty, "12a",
//   Arabic-Indic digits, a trailing line break). Row 3 has the most keywords,
//   so it gives the name, icon (plain PNG) and country (de) of 1234567890;
//   row 2's icon is an archived TIFF image.
// - keywords: 6 distinct triples; k4 repeats k1's triple; k6 (store "usa"),
//   k7 (blank text) and k8 (app without id) are skipped.
// - popularity: 4 rows (k1 wins over k9 for us/photo editor on its day; k5 has none).
// - tags: 2 (t1 on k1 and k4 once; t2 NULL and t3 blank skipped; k8 not imported).
// - ranks: 5 local days, 6 rows (see the data points).
// - ratings: 3 rows (series r1 and r5 of the same app merge per day; "usa" and
//   " us" skipped).
inline AstroFixture::Model richModel() {
    AstroFixture::Model m;
    m.apps = {
        {1, 1234567890, "Photo Lab", std::nullopt},
        {2, "987654321", "  Collage Maker \n", AstroFixture::archivedImage(AstroFixture::tiff(8, 8))},
        {3, "1234567890", "Photo Lab Old", AstroFixture::png(16, 16)},
        {4, nullptr, "No id", std::nullopt},
        {5, 12.5, "Real id", std::nullopt},
        {6, "", "Empty id", std::nullopt},
        {7, "12a", "Letters", std::nullopt},
        {8, "١٢٣", "Arabic-Indic digits", std::nullopt},
        {9, "555\n", "Line break", std::nullopt},
        {10, " 4242\t", nullptr, std::nullopt},
    };
    const double march5 = date("2024-03-05T10:00:00");
    const double march7 = date("2024-03-07T10:00:00");
    m.keywords = {
        {1, 1, "US", "Photo  Editor", 40, march5, 30, "  "},
        {2, 1, "us", "collage", 55, nullptr, nullptr, "Brand term"},
        {3, 2, " gb ", "Collage\tMaker", 20, march7, 12, nullptr},
        {4, 3, "us", "photo editor", 99, march5, 70, "later note"},
        {5, 3, "de", "fotobearbeitung", nullptr, nullptr, nullptr, nullptr},
        {6, 1, "usa", "bad store", 10, nullptr, nullptr, nullptr},
        {7, 1, "us", "   ", 10, nullptr, nullptr, nullptr},
        {8, 4, "us", "ignored app", 10, nullptr, nullptr, nullptr},
        {9, 2, "us", "photo editor", 10, march5, nullptr, nullptr},
        {11, 3, "de", "Kollage", 30, nullptr, nullptr, nullptr},
    };
    m.points = {
        {1, date("2024-03-09T08:00:00"), 12},
        {1, date("2024-03-09T20:00:00"), 8},
        {1, date("2024-03-09T22:59:59"), 5},  // 23:59:59 in Berlin: still the 9th, and the day's latest
        {1, date("2024-03-09T23:00:01"), 7},  // 00:00:01 in Berlin: the 10th
        {1, nullptr, 3},
        {2, date("2024-03-09T10:00:00"), 0},
        {2, date("2024-03-11T10:00:00"), 1000},
        {2, date("2024-03-12T10:00:00"), 999},
        {2, date("2024-03-13T08:00:00"), 3},
        {2, date("2024-03-13T09:00:00"), 1200},
        {4, date("2024-03-09T10:00:00"), 50},
        {8, date("2024-03-14T10:00:00"), 1},
    };
    m.ratings = {{1, "US"}, {2, "gb"}, {3, "usa"}, {4, " us"}, {5, "us"}};
    m.ratingPoints = {
        {1, date("2024-03-09T10:00:00"), 4.5, 100},
        {5, date("2024-03-09T12:00:00"), 4.6, 101},
        {1, date("2024-03-10T10:00:00"), 4.4, 102},
        {1, nullptr, 1.0, 1},
        {2, date("2024-03-09T10:00:00"), 3.0, 7},
        {3, date("2024-03-09T10:00:00"), 2.0, 2},
        {4, date("2024-03-09T10:00:00"), 2.0, 2},
    };
    m.appRatings = {{1, 1}, {3, 5}, {2, 2}, {2, 3}, {2, 4}, {4, 2}};
    m.tags = {{1, " Brand "}, {2, nullptr}, {3, "   "}, {4, "Competitor"}};
    m.keywordTags = {{1, 1}, {4, 1}, {1, 2}, {2, 3}, {3, 4}, {8, 4}};
    return m;
}

// The smallest database that imports: one app with one keyword.
inline AstroFixture::Model smallModel() {
    AstroFixture::Model m;
    m.apps = {{1, 1234567890, "Photo Lab", std::nullopt}};
    m.keywords = {{1, 1, "us", "photo editor", 40, nullptr, nullptr, nullptr}};
    m.points = {{1, date("2024-03-09T10:00:00"), 4}};
    return m;
}

// Every row of every table of the keyword database, in a stable order.
inline std::vector<std::string> dump(EngineDatabase& db) {
    std::vector<std::string> lines;
    for (auto& table : db.query("SELECT name FROM main.sqlite_master WHERE type='table' ORDER BY name")) {
        std::string name = table[0].get<std::string>();
        std::vector<std::string> rows;
        for (auto& row : db.query("SELECT * FROM main.\"" + name + "\"")) {
            std::string line = name;
            for (auto& cell : row) line += "|" + cell.dump();
            rows.push_back(line);
        }
        std::sort(rows.begin(), rows.end());
        lines.push_back("# " + name);
        lines.insert(lines.end(), rows.begin(), rows.end());
    }
    return lines;
}

// Day texts follow the local time zone; the import tests assume Berlin's.
inline void pinTimeZone() {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
}

}  // namespace AstroModels
