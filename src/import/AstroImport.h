#pragma once
// Bringing the data of Astro, another keyword tool, over once: finding its
// Model.sqlite, counting what it holds, and importing it into the keyword
// database in one transaction.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"

class EngineDatabase;

namespace AstroImport {

using Path = std::filesystem::path;
using Progress = std::function<void(const std::string&)>;

// What one run added; the engine command's reply.
struct Summary {
    std::int64_t apps = 0;
    std::int64_t appsNew = 0;
    std::int64_t keywords = 0;
    std::int64_t keywordsExisting = 0;
    std::int64_t countries = 0;
    std::int64_t popularity = 0;
    std::int64_t rankDays = 0;
    std::int64_t rankRows = 0;
    std::int64_t tags = 0;
    std::int64_t ratingDays = 0;
    std::int64_t astroApps = 0;
    std::int64_t astroKeywords = 0;
    // Left out: app rows whose id is no App Store id, popularity values that
    // are not a whole number from 0 to 100, difficulties outside 0 to 100,
    // rating days whose average or count the database cannot hold.
    std::int64_t skippedApps = 0;
    std::int64_t skippedPopularity = 0;
    std::int64_t skippedDifficulty = 0;
    std::int64_t skippedRatings = 0;
    std::optional<std::string> firstApp;
    std::optional<std::string> firstCountry;

    Engine::Reply object() const;
    bool operator==(const Summary&) const = default;
};

// What a source holds, counted before anything is written.
struct Preview {
    std::int64_t apps = 0;
    std::int64_t keywords = 0;
    std::int64_t days = 0;
    bool operator==(const Preview&) const = default;
};

// Places where Astro's database may lie, in order, without duplicates.
std::vector<Path> candidates(const Path& home, const Path& dataHome);
// The most recently modified readable candidate.
std::optional<Path> locate(const Path& home, const Path& dataHome);
// A picked file or folder turned into the database file it means.
Path resolve(const Path& url);

// Imports everything through `into` in one transaction; throws Engine::Failure
// with a sentence for the user. Working copies go to a fresh folder in `work`,
// icons (when a folder is given) to "astro-<id>.png" in `icons`.
Summary run(const Path& source, EngineDatabase& into, const Path& work, const std::optional<Path>& icons,
            const Progress& progress);

// Counts a copy of the source made in `work`; none when it cannot be read.
std::optional<Preview> preview(const Path& source, const Path& work);

// The engine command "import-astro" [SOURCE] [--db PATH].
Engine::Reply command(const Engine::Command& list, EngineDatabase* database);

// An App Store id: an integer, or text of one to twelve ASCII digits (spaces
// and tabs around it trimmed); anything else is none.
std::optional<std::string> appId(const Engine::Value& value);

// Astro's icon bytes (an archived image or plain image file data) as PNG.
std::optional<std::string> png(const std::string& bytes);

// Rows of a keyword database table.
std::int64_t count(EngineDatabase& db, const std::string& table);

}  // namespace AstroImport
