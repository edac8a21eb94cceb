/*
 * Builds each lookup in one pass with try_emplace, which leaves an id already present untouched.
 */
#include "app/ShellMerge.h"

namespace ShellMerge {

std::map<std::string, int> order(const std::vector<std::string>& ids) {
    std::map<std::string, int> out;
    for (std::size_t i = 0; i < ids.size(); ++i) out.try_emplace(ids[i], static_cast<int>(i));
    return out;
}

std::map<std::string, std::string> names(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::map<std::string, std::string> out;
    for (const auto& [id, name] : pairs) {
        auto [at, inserted] = out.try_emplace(id, name);
        // For one id, the names "Old", "" and "New" in turn end as "New".
        if (!inserted && !name.empty()) at->second = name;
    }
    return out;
}

}  // namespace ShellMerge
