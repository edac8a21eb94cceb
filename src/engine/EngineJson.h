#pragma once
// The reply writer: compact JSON with sorted keys, as the command mode prints it.

#include <string>

#include "base/Value.h"

namespace Engine {

std::string json(const Value& value);
std::string jsonText(const Value& value);

}  // namespace Engine
