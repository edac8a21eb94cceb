#pragma once
// The ISO 3166-1 country codes: alpha-3 to alpha-2, for the territory of a
// customer review.

#include <map>
#include <string>

namespace ISO3166 {

// "AAA:aa BBB:bb …" read into a table: pieces that are not one key and one
// value are skipped, and a repeated key keeps its first value.
std::map<std::string, std::string> parse(const std::string& text);
// Alpha-3 code to lower-case alpha-2 code.
const std::map<std::string, std::string>& table();

}  // namespace ISO3166
