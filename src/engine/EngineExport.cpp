// CSV export of keyword boards: one line per keyword and country, then one
// column per day of rank history. Written beside the target and renamed, so
// a reader never sees half a file.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "base/Folders.h"
#include "base/Files.h"
#include "base/Text.h"
#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineValues.h"

namespace Engine {
namespace {

std::string numberText(const Value& value) {
    // Unsigned is tested first because the integer test is true for unsigned values too, and one
    // above the signed 64-bit range would come out wrong there.
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    double number = value.get<double>();
    // Whole numbers lose their fraction, so 12.0 is written as "12" and 12.5 stays "12.5". The
    // limit keeps the cast within range and within what a double holds exactly.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
        return std::to_string(static_cast<std::int64_t>(number));
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Turns a value into one CSV cell. A null pointer, a JSON null, an array or an object gives an
// empty cell, so callers can pass the result of a failed search directly.
std::string field(const Value* value) {
    std::string text;
    if (value) {
        if (value->is_boolean()) text = value->get<bool>() ? "yes" : "no";
        else if (value->is_number()) text = numberText(*value);
        else if (value->is_string()) text = value->get<std::string>();
    }
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted cell is doubled: say "hi", ok becomes "say ""hi"", ok". Without
        // this a reader would end the cell too early.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string field(const std::string& text) {
    Value value = text;
    return field(&value);
}

// The pointer leads into `object` and is valid only while that object lives unchanged.
const Value* member(const Value& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Value& listOf(const Value& object, const char* key) {
    // The static empty array lets a reference be returned when the list is missing or of another
    // type, so callers can loop without a check.
    static const Value empty = Value::array();
    const Value* found = member(object, key);
    return found && found->is_array() ? *found : empty;
}

std::filesystem::path expandedPath(const std::string& path) {
    std::string expanded = path;
    // Only "~" alone or "~/..." expands to the home folder; "~other/x" stays a literal name. A
    // relative path is then resolved against the working directory.
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
        expanded = Folders::home().string() + path.substr(1);
    }
    return std::filesystem::absolute(std::filesystem::path(expanded)).lexically_normal();
}

[[noreturn]] void unsaved(const std::filesystem::path& path, int error) {
    throw Failure("The file “" + path.filename().string() + "” couldn’t be saved: " + std::strerror(error) + ".");
}

// A new export file is for everyone to read, like any file the user saves; a
// file written over keeps its mode.
void writeAtomically(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code made;
    // The error_code form reports failure through `made` and does not throw, so the user gets the
    // same message as for a failed write. A folder that already exists is no error.
    std::filesystem::create_directories(path.parent_path(), made);
    if (made) unsaved(path, made.value());
    try {
        Files::writeAtomically(path, bytes, Files::keptMode(path, 0644));
    } catch (const Files::WriteFailure& failure) {
        unsaved(path, failure.error());
    }
}

}  // namespace

Reply exportCsv(EngineDatabase& db, const std::string& app, const std::vector<std::string>& given,
                const std::optional<std::string>& out) {
    std::vector<std::string> countries;
    if (given.empty()) {
        for (auto& row : db.query("SELECT DISTINCT cc FROM tracked WHERE app_id=? ORDER BY cc", {app}))
            countries.push_back(textOf(row[0]));
    } else {
        for (const auto& cc : given) countries.push_back(Text::lower(cc));
    }

    std::vector<Value> boards;
    // Collects the days of all countries before any line is written, so every line has the same
    // day columns, each once and in text order.
    std::set<std::string> days;
    for (const auto& cc : countries) {
        Reply board = list(db, app, cc);
        const Value& terms = listOf(board, "terms");
        // The rows are copied because `board`, which `terms` points into, ends with this pass.
        // Entries that aren't objects are dropped here, so the writing loop needn't test for them.
        Value rows = Value::array();
        for (const auto& row : terms) {
            if (!row.is_object()) continue;
            for (const auto& point : listOf(row, "history"))
                if (point.is_object()) days.insert(textOf(point.value("day", Value())));
            rows.push_back(row);
        }
        // Added for every country, even with no rows, because the writing loop pairs boards[c]
        // with countries[c].
        boards.push_back(std::move(rows));
    }

    std::string csv;
    const char* const fixed[] = {"keyword", "country", "popularity", "popularity_measured", "popularity_source",
                                 "difficulty", "rank", "rank_day", "rank_7d", "leader", "tags", "note"};
    std::vector<std::string> header;
    for (const char* name : fixed) header.push_back(field(name));
    for (const auto& day : days) header.push_back(field(day));
    csv += Text::join(header, ",") + "\n";

    std::int64_t lines = 0;
    for (std::size_t c = 0; c < countries.size(); ++c) {
        for (const auto& row : boards[c]) {
            const Value* popularity = member(row, "popularity");
            if (popularity && !popularity->is_object()) popularity = nullptr;
            auto fromPopularity = [&](const char* key) { return popularity ? member(*popularity, key) : nullptr; };

            std::map<std::string, Value> rankByDay;
            for (const auto& point : listOf(row, "history")) {
                if (!point.is_object()) continue;
                std::string day = textOf(point.value("day", Value()));
                // The last point of a day wins. If that point has no rank, it also removes an
                // earlier one, leaving the cell empty.
                if (auto rank = point.find("rank"); rank != point.end()) rankByDay[day] = *rank;
                else rankByDay.erase(day);
            }
            std::vector<std::string> tags;
            for (const auto& tag : listOf(row, "tags")) tags.push_back(textOf(tag));

            Value country = Text::upper(countries[c]);
            Value tagText = Text::join(tags, "; ");
            // The order must match the names in `fixed`, since nothing but position ties a cell to
            // its heading.
            std::vector<std::string> fields = {
                field(member(row, "term")),       field(&country),
                field(fromPopularity("pop100")),  field(fromPopularity("measured")),
                field(fromPopularity("source")),  field(member(row, "difficulty")),
                field(member(row, "rank")),       field(member(row, "rank_day")),
                field(member(row, "rank_7d")),    field(member(row, "leader")),
                field(&tagText),                  field(member(row, "note")),
            };
            for (const auto& day : days) {
                // A day without a rank for this row still adds an empty cell, which keeps later
                // days under their own headings.
                auto rank = rankByDay.find(day);
                fields.push_back(field(rank != rankByDay.end() ? &rank->second : nullptr));
            }
            csv += Text::join(fields, ",") + "\n";
            ++lines;
        }
    }

    Value countryList = countries;
    // Without a target the CSV text goes into the reply and no file is written. With one, the
    // reply holds the expanded path in place of the text.
    if (!out) return {{"app_id", app}, {"countries", countryList}, {"csv", csv}, {"ok", true}, {"rows", lines}};
    std::filesystem::path path = expandedPath(*out);
    writeAtomically(Files::saveTarget(path), csv);
    return {{"app_id", app}, {"countries", countryList}, {"ok", true}, {"path", path.string()}, {"rows", lines}};
}

}  // namespace Engine
