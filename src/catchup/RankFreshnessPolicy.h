#pragma once
// Which day's ranks count as current: from 04:40 local time today's are
// expected, before that yesterday's still are.

#include <chrono>
#include <string>

namespace RankFreshnessPolicy {

// "yyyy-MM-dd" of the instant in the local time zone.
std::string dayString(std::chrono::system_clock::time_point date);
// True from 04:40 local time to midnight.
bool pastRun(std::chrono::system_clock::time_point date);
// Today's day string past 04:40, yesterday's before.
std::string expectedDay(std::chrono::system_clock::time_point now);

}  // namespace RankFreshnessPolicy
