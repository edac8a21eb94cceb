/*
 * Maps an instant to the calendar day whose ranks should already exist. The printed day and the
 * cut-off test both go through one local-time conversion, so they agree on the time zone, and
 * expectedDay combines the two.
 */
#include "catchup/RankFreshnessPolicy.h"

#include <cstdio>
#include <ctime>

#include "engine/EngineValues.h"

namespace RankFreshnessPolicy {
namespace {

std::tm local(std::chrono::system_clock::time_point date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

}  // namespace

std::string dayString(std::chrono::system_clock::time_point date) {
    std::tm parts = local(date);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return buffer;
}

bool pastRun(std::chrono::system_clock::time_point date) {
    std::tm parts = local(date);
    return parts.tm_hour > 4 || (parts.tm_hour == 4 && parts.tm_min >= 40);
}

std::string expectedDay(std::chrono::system_clock::time_point now) {
    std::string today = dayString(now);
    if (pastRun(now)) return today;
    // At 04:39 this steps one day back; if dayInRange yields nothing, today's string stands in.
    return Engine::dayInRange(-1, today).value_or(today);
}

}  // namespace RankFreshnessPolicy
