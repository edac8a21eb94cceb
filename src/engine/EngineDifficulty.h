#pragma once
// How hard a keyword is to rank for: the difficulty of a result page, the
// values of a stored result-page row, and scores for many keywords that
// reuse pages of the last seven days.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

// 0 to 100, one decimal: rating strength of the first ten apps (75 points)
// plus the share of them whose name holds every word of the term (25 points).
double difficulty(const std::vector<Value>& records, const std::string& term);

// The "top" text and the difficulty that follow day, cc and term in a serp row.
struct SerpRow {
    std::string top;
    double difficulty = 0;
};
SerpRow serpRow(const std::string& term, const std::vector<Value>& records);

// Term to {"difficulty", "apps"}: a page stored in the last seven days, or a
// newly fetched and stored one while `compute` fetches remain. A term whose
// fetch fails gets no entry.
Value serpScores(EngineDatabase& db, const std::string& country, const std::vector<std::string>& terms,
                 std::int64_t compute, std::stop_token stop = {});

}  // namespace Engine
