#pragma once
// Lists turned into lookups with fixed rules for repeated ids.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ShellMerge {

// Id to zero-based position; a repeated id keeps its first position.
std::map<std::string, int> order(const std::vector<std::string>& ids);
// Id to name; a later non-empty name replaces the stored one, a later empty one does not.
std::map<std::string, std::string> names(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace ShellMerge
