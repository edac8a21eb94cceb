// The storefront of an App Store link.

#include "store/AppStoreLink.h"


#include "base/Regex.h"
#include "base/Text.h"

namespace AppStoreLink {

std::optional<std::string> storefront(const std::string& text) {
    // The pattern is ASCII only, so matching the UTF-8 bytes finds what a
    // scalar-wise match would.
    static const Text::Regex pattern("/([a-z]{2})/app/");
    auto match = pattern.search(Text::lower(text));
    if (!match) return std::nullopt;
    return (*match)[1];
}

}  // namespace AppStoreLink
