#pragma once
// Writes Astro's Model.sqlite in the layout of a Core Data store (Z tables,
// Z_PK keys, Z_PRIMARYKEY entity numbers, Z_<n>RATINGS and Z_<n>TAGS join
// tables), with the variants the import has to cope with. Dates are seconds
// since 2001-01-01 UTC.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace AstroFixture {

// A cell: null, integer, real or text, stored with exactly that type.
using Cell = nlohmann::json;

// Astro's date of a UTC time "yyyy-MM-ddTHH:mm:ss".
double date(const std::string& utc);

struct App {
    std::int64_t pk = 0;
    Cell appId = nullptr;
    Cell name = nullptr;
    std::optional<std::string> icon = std::nullopt;  // stored as a blob
};

struct Keyword {
    std::int64_t pk = 0;
    std::int64_t app = 0;
    Cell store = nullptr;
    Cell text = nullptr;
    Cell popularity = nullptr;
    Cell lastUpdate = nullptr;
    Cell difficulty = nullptr;
    Cell note = nullptr;
};

struct DataPoint {
    std::int64_t keyword = 0;
    Cell date = nullptr;
    Cell ranking = nullptr;
};

struct Rating {
    std::int64_t pk = 0;
    Cell store = nullptr;
};

struct RatingPoint {
    std::int64_t rating = 0;
    Cell date = nullptr;
    Cell average = nullptr;
    Cell count = nullptr;
};

struct Tag {
    std::int64_t pk = 0;
    Cell name = nullptr;
};

// Entity numbers; each Astro database may number its entities differently.
struct Entities {
    std::int64_t application = 1;
    std::int64_t dataPoint = 2;
    std::int64_t keyword = 3;
    std::int64_t rating = 5;
    std::int64_t ratingDataPoint = 6;
    std::int64_t tag = 7;
};

struct Model {
    Entities entities;
    // Rows of Z_PRIMARYKEY (Z_NAME, Z_ENT) written instead of those of `entities`.
    std::optional<std::vector<std::pair<Cell, Cell>>> primaryKeyRows;
    bool primaryKeyTable = true;
    bool dataPointTable = true;
    // Columns left out of the schema, as "TABLE.COLUMN".
    std::set<std::string> omit;

    std::vector<App> apps;
    std::vector<Keyword> keywords;
    std::vector<DataPoint> points;
    std::vector<Rating> ratings;
    std::vector<RatingPoint> ratingPoints;
    std::vector<Tag> tags;
    std::vector<std::pair<std::int64_t, std::int64_t>> appRatings;   // (app Z_PK, rating Z_PK)
    std::vector<std::pair<std::int64_t, std::int64_t>> keywordTags;  // (keyword Z_PK, tag Z_PK)

    // Run last, for views, triggers and other oddities.
    std::string extraSql;
};

// The join tables' names for these entity numbers.
std::string ratingJoinTable(const Entities& entities);
std::string tagJoinTable(const Entities& entities);

void write(const std::filesystem::path& file, const Model& model);
// Runs SQL in write-ahead-log mode and leaves the "-wal" (and "-shm") file
// behind without a checkpoint, as a running or crashed Astro does.
void writeToWal(const std::filesystem::path& file, const std::string& sql);

// A bulk database for the benchmark: ids 1000000001…, two measurements a
// day per keyword, `points` in all.
void generate(const std::filesystem::path& file, int apps, int keywords, std::int64_t points);

// Image file data of a solid colour; and an image keyed archive, as Astro
// stores its icons, holding one bitmap representation made of `imageData`.
std::string png(int width, int height);
std::string tiff(int width, int height);
std::string jpeg(int width, int height);
std::string archivedImage(const std::string& imageData, const std::string& rootClass = "NSImage");
// An image archive whose objects only point at each other and hold no image.
std::string cyclicArchive();
// "WxH" of PNG file data, read from its header; "not a PNG" otherwise.
std::string pngSize(const std::string& bytes);

}  // namespace AstroFixture
