#pragma once
// A tracked keyword with only its text and rank, for plan tests.

#include <cstdint>
#include <optional>
#include <string>

#include "feeds/AppRecords.h"

inline TrackedTerm rankedTerm(std::string text, std::optional<std::int64_t> rank = std::nullopt) {
    TrackedTerm t;
    t.term = std::move(text);
    t.rank = rank;
    return t;
}
