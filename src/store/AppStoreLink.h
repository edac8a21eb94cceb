#pragma once
// The storefront named in a pasted App Store link ("/gb/app/…" gives "gb").

#include <optional>
#include <string>

namespace AppStoreLink {

// The two lower-case letters of the first "/xx/app/" in the text, or nothing.
std::optional<std::string> storefront(const std::string& text);

}  // namespace AppStoreLink
