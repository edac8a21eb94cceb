// The storefront of an App Store link.

#include "store/AppStoreLink.h"

#include <regex>

#include "base/Text.h"

namespace AppStoreLink {

std::optional<std::string> storefront(const std::string& text) {
    // The pattern is ASCII only, so matching the UTF-8 bytes finds what a
    // scalar-wise match would.
    static const std::regex pattern("/([a-z]{2})/app/");
    std::string lowered = Text::lower(text);
    std::smatch match;
    if (!std::regex_search(lowered, match, pattern)) return std::nullopt;
    return match[1].str();
}

}  // namespace AppStoreLink
