#include "base/Unique.h"

#include <unordered_set>

#include "base/Text.h"

namespace Engine {

std::vector<std::string> unique(const std::vector<std::string>& list) {
    // Texts that are canonically equivalent (composed or decomposed accents) are one text.
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& item : list)
        if (seen.insert(Text::canonical(item)).second) out.push_back(item);
    return out;
}

}  // namespace Engine
