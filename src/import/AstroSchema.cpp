/*
 * Builds SQL fragments that fit the columns a table really has, and refuses tables that are not
 * plain.
 */
#include "import/AstroSchema.h"

#include "base/Text.h"
#include "engine/EngineDatabase.h"

namespace AstroImport {

Columns columns(EngineDatabase& db, const std::string& table) {
    Columns names;
    for (auto& row : db.query("SELECT name FROM pragma_table_info(?, 'astro')", {table}))
        names.insert(Text::upper(row[0].is_string() ? row[0].get<std::string>() : std::string()));
    return names;
}

std::string col(const std::string& name, const Columns& columns, const std::string& alias) {
    // NULL keeps the column's place in a SELECT.
    return columns.count(name) ? alias + "." + name : "NULL";
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        // Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string localDay(const std::string& expression) {
    // Value 0 becomes 978307200, which is 2001-01-01 in UTC but still 2000-12-31 west of it.
    return "date(" + expression + " + " + std::to_string(kAstroEpoch) + ", 'unixepoch', 'localtime')";
}

void requirePlainTables(EngineDatabase& db, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        // A missing table gives no rows and passes.
        for (auto& row : db.query("SELECT type FROM pragma_table_list(?) WHERE schema = 'astro'", {name})) {
            if (row[0] != "table")
                throw Engine::Failure("That file isn't an Astro database (" + name + " is not a plain table).");
        }
    }
}

}  // namespace AstroImport
