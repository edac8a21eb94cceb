#pragma once
// base64url without padding, as JSON web tokens carry their parts.

#include <string>
#include <string_view>

namespace Base64 {

std::string url(std::string_view bytes);

}  // namespace Base64
