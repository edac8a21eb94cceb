#pragma once
// Reading the layout of Astro's attached copy (schema "astro"): column sets,
// column references, and the check that what is read are plain tables.

#include <set>
#include <string>
#include <vector>

class EngineDatabase;

namespace AstroImport {

using Columns = std::set<std::string>;

// Astro's dates count seconds from 2001-01-01 UTC.
inline constexpr long long kAstroEpoch = 978307200;

// Upper-cased column names of an attached table; empty when it does not exist.
Columns columns(EngineDatabase& db, const std::string& table);
// "alias.NAME" when the table has the column, else "NULL".
std::string col(const std::string& name, const Columns& columns, const std::string& alias);
// An SQL identifier in double quotes.
std::string quoted(const std::string& name);
// SQL giving the local day "yyyy-MM-dd" of an Astro date expression.
std::string localDay(const std::string& expression);
// Fails with "That file isn't an Astro database (…)." when one of the names
// is a view, a virtual table or anything else but a plain table: reading a
// view would run SQL that Astro's file brought along.
void requirePlainTables(EngineDatabase& db, const std::vector<std::string>& names);

}  // namespace AstroImport
