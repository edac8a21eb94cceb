// Day strings and the small value helpers every command shares.

#include "engine/EngineValues.h"

#include <charconv>
#include <chrono>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "base/Clock.h"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    auto date = std::chrono::year(static_cast<int>(y)) / std::chrono::month(m) / std::chrono::day(d);
    return std::chrono::sys_days(date).time_since_epoch().count();
}

// Uses the local calendar day, not the UTC one, so "today" changes at local midnight. tm_year
// counts from 1900 and tm_mon from 0, hence the two corrections.
std::int64_t todayNumber() {
    std::time_t now = std::chrono::system_clock::to_time_t(Clock::current().now());
    std::tm local{};
    localtime_r(&now, &local);
    return daysFromCivil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday);
}

// The day number of a "yyyy-MM-dd" text, or nothing when it is not a real day.
std::optional<std::int64_t> parseDay(const std::string& text) {
    unsigned year = 0, month = 0, day = 0;
    int consumed = 0;
    // %n stores how many characters were read, and comparing that with the size rejects trailing
    // text. The dash at index 4 forces a four-digit year. One-digit months and days pass, so
    // "2025-1-5", at 8 characters, is the shortest accepted form.
    if (text.size() < 8 || std::sscanf(text.c_str(), "%4u-%2u-%2u%n", &year, &month, &day, &consumed) != 3 ||
        static_cast<std::size_t>(consumed) != text.size() || text[4] != '-' || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    // sscanf would also accept spaces or a plus sign before a number, so each character is checked
    // as well.
    for (char c : text)
        if (c != '-' && !std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    auto date = std::chrono::year(static_cast<int>(year)) / std::chrono::month(month) / std::chrono::day(day);
    // Rejects days the month does not have, such as 2025-02-30.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days(date).time_since_epoch().count();
}

std::string formatDay(std::int64_t number) {
    std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(number))};
    char buffer[40];
    // Zero padding makes day strings sort in calendar order, which the text comparisons in SQL and
    // in the watch report depend on.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buffer;
}

const std::int64_t kFirstDay = daysFromCivil(1, 1, 1);
const std::int64_t kLastDay = daysFromCivil(9999, 12, 31);

}  // namespace

namespace Engine {

std::optional<std::string> dayInRange(std::int64_t offset, const std::optional<std::string>& base) {
    std::optional<std::int64_t> start;
    // A base that is not a real day is treated like no base, so counting starts from today.
    if (base) start = parseDay(*base);
    std::int64_t from = start ? *start : todayNumber();
    std::int64_t result;
    // The overflow check comes first because a huge offset could wrap round to a day that looks
    // valid. From 2025-03-01, an offset of -1 gives 2025-02-28.
    if (__builtin_add_overflow(from, offset, &result) || result < kFirstDay || result > kLastDay) return std::nullopt;
    return formatDay(result);
}

std::string day(std::int64_t offset, const std::optional<std::string>& base) {
    if (auto text = dayInRange(offset, base)) return *text;
    // Outside the calendar's four-digit years the start day stands, as a
    // calendar that gives no date would leave it.
    return dayInRange(0, base).value();
}

// The result is negative when to is earlier than from. From 2024-02-28 to 2024-03-01 is 2, because
// of the leap day.
std::optional<std::int64_t> daysBetween(const std::string& from, const std::string& to) {
    auto a = parseDay(from);
    auto b = parseDay(to);
    if (!a || !b) return std::nullopt;
    return *b - *a;
}

// Null, text and other kinds count as 0, so callers that must tell a missing value from a real 0
// have to test for it first.
double number(const Value& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number()) return value.get<double>();
    return 0;
}

std::string textOf(const Value& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

Value numberOrNull(Value value) {
    // Infinity and NaN are turned into null, since JSON has no way to write them.
    if (value.is_number_integer() || (value.is_number_float() && std::isfinite(value.get<double>()))) return value;
    return nullptr;
}

std::optional<std::int64_t> wholeNumber(double value) {
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The negated range test also catches NaN, for which both comparisons are false. 5.0 gives 5,
    // while 5.5 gives nothing. The lower limit itself fits, the upper one does not.
    if (!(value >= -limit && value < limit) || value != std::trunc(value)) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

Value wholeOrNull(Value value) {
    if (value.is_number_integer()) return value;
    if (value.is_number_float())
        if (auto whole = wholeNumber(value.get<double>())) return *whole;
    return nullptr;
}

Value textOrNull(Value value) { return value.is_string() ? std::move(value) : Value(); }

double rounded(double value, int places) {
    // to_chars/from_chars never follow the process locale, so "." is the separator.
    if (places < 0) places = 0;
    // Room for the largest double, which has 309 digits before the point, plus a sign and a
    // moderate number of places. If the text does not fit, the value is returned unrounded.
    char buffer[400];
    // Rounds the exact stored value, not its short printed form: 2.675 at 2 places gives 2.67,
    // because the stored double lies slightly below 2.675.
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    if (written.ec != std::errc()) return value;
    double parsed = value;
    auto read = std::from_chars(buffer, written.ptr, parsed);
    return read.ec == std::errc() && read.ptr == written.ptr ? parsed : value;
}

}  // namespace Engine
