#pragma once
// The header fields of an HTTP request or answer.

#include <map>
#include <string>

namespace Engine {

// Header name to value; each entry is sent as one header field.
using Headers = std::map<std::string, std::string>;

}  // namespace Engine
