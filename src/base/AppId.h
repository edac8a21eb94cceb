#pragma once
// App Store app ids as the program passes them around: text of digits.

#include <string_view>

namespace AppId {

// One to twelve ASCII digits, the shape of every App Store app id.
bool valid(std::string_view text);

}  // namespace AppId
