#pragma once
// The Discover screen's pure rules: the prefix key, automatic ticks, the
// offline test and the table's order.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "feeds/CommandRecords.h"

namespace Discover {

// Seconds a request may take before the screen gives up on it.
inline constexpr double kTimeLimit = 45;

// The text without outer tabs and space separators (line breaks stay), lower-cased.
std::string prefixKey(const std::string& text);
// A prefix key of two characters or more is worth a request.
bool hasTwoLetters(const std::string& text);

// The untracked rows whose popularity is missing or at least minPop.
std::set<std::string> autoPick(const std::vector<DiscoverRow>& rows, std::int64_t minPop);

// Whether a failure message speaks of an unreachable network.
bool isOffline(const std::string& message);

// "The request timed out after 45 seconds." for the limit above.
std::string timedOutText(double seconds);

// The table's order: the row equal to the lower-cased exact text first, then
// popularity (highest first, none last), tracked first, difficulty (lowest
// first, none last); stable.
std::vector<DiscoverRow> order(const std::vector<DiscoverRow>& rows, const std::string& exact);

// A value rounded half away from zero, as the table and the chart print it.
std::int64_t rounded(double value);

// The phrases on show that are ticked, in row order: what tracking sends.
std::vector<std::string> ticked(const std::vector<DiscoverRow>& rows, const std::set<std::string>& picked);

// Board geometry. A wide board puts the chart beside the table in a column
// of chartSide points; otherwise below it.
double chartSide(double boardWidth);
double chartHeight(bool wide, double boardWidth, std::size_t phrases);
double fieldWidth(double boardWidth);

}  // namespace Discover
