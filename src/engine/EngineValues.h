#pragma once
// Day strings and the small value helpers every command shares.

#include <cstdint>
#include <optional>
#include <string>

#include "base/Value.h"

namespace Engine {

// "yyyy-MM-dd" of the day `offset` days after the base day (today when none).
std::string day(std::int64_t offset, const std::optional<std::string>& base = std::nullopt);
// The same, or nothing when the day would leave the years 0001 to 9999.
std::optional<std::string> dayInRange(std::int64_t offset, const std::optional<std::string>& base = std::nullopt);
// Whole calendar days from one day string to another; nothing when either is not a day.
std::optional<std::int64_t> daysBetween(const std::string& from, const std::string& to);
double number(const Value& value);
// A column read as text: NULL and values of other kinds count as the empty text.
std::string textOf(const Value& value);
// A stored value where a reply promises a number, a whole number or text:
// a value of that kind as it is (a whole number read from REAL as an
// integer), anything else none, so a damaged cell never fails a reader.
Value numberOrNull(Value value);
Value wholeOrNull(Value value);
Value textOrNull(Value value);
// A whole number the reply's integers can hold, or nothing.
std::optional<std::int64_t> wholeNumber(double value);
double rounded(double value, int places);

}  // namespace Engine
