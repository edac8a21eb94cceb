/*
 * Narrows a statement to a half-open run of keywords, so runs that share a bound neither overlap
 * nor leave a gap; a whole run leaves the SQL and the parameters untouched.
 */
#include "engine/TermRange.h"

namespace Engine {

std::string TermRange::bound(const std::string& sql, const char* column, EngineDatabase::Params& params) const {
    if (whole()) return sql;
    std::string bounds;
    auto add = [&](const std::string& term, const char* comparison) {
        // The value goes in first so that the new count is its number: with two parameters
        // present, the next is ?3.
        params.push_back(term);
        bounds += std::string("AND ") + column + comparison + "?" + std::to_string(params.size()) + " ";
    };
    if (from) add(*from, ">=");
    if (to) add(*to, "<");
    const std::size_t order = sql.rfind("ORDER BY");
    if (order == std::string::npos) return sql + " " + bounds;
    std::string out = sql;
    // The statements end their WHERE on a line or a space before ORDER BY.
    out.insert(order, bounds);
    return out;
}

EngineDatabase::Rows TermRange::rows(EngineDatabase& db, const std::string& sql, const char* column,
                                     EngineDatabase::Params params) const {
    // This must come first, since it appends to params the values that Rows receives.
    const std::string bounded = bound(sql, column, params);
    return EngineDatabase::Rows(db, bounded, params);
}

}  // namespace Engine
