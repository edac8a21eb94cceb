#pragma once
// The reply writer: compact JSON with sorted keys, as the command mode prints it.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Value.h"

namespace Engine {

std::string json(const Value& value);
std::string jsonText(const Value& value);

// The same writer appending to `out`, for replies written piece by piece.
void appendJson(const Value& value, std::string& out);
void appendJsonString(std::string_view text, std::string& out);
void appendJsonNumber(std::int64_t number, std::string& out);
void appendJsonNumber(double number, std::string& out);

// Throw what the writer throws for what it cannot write: a float out of
// range, a value of no JSON type (a blob).
void checkJsonNumber(double number);
void checkWritable(const Value& value);

}  // namespace Engine
