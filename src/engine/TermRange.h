#pragma once
// A run of keywords in byte order, for reads that split a large board into
// parts read side by side, each on a connection of its own.

#include <cstddef>
#include <optional>
#include <string>

#include "engine/EngineDatabase.h"

namespace Engine {

struct TermRange {
    std::optional<std::string> from;  // the first keyword of the run; none: from the start
    std::optional<std::string> to;    // the first keyword past it; none: to the end

    bool whole() const { return !from && !to; }
    // `sql` with the run's bounds on `column` added to its last WHERE, just
    // before its last ORDER BY, as parameters numbered after `params`, which
    // take their values.
    std::string bound(const std::string& sql, const char* column, EngineDatabase::Params& params) const;
    // The rows of `sql` so bounded, stepped by the caller.
    EngineDatabase::Rows rows(EngineDatabase& db, const std::string& sql, const char* column,
                              EngineDatabase::Params params) const;
};

}  // namespace Engine
