#pragma once
// App Store app ids as the program passes them around: text of digits.

#include <string>
#include <string_view>

#include "base/Value.h"

namespace AppId {

// One to twelve ASCII digits, the shape of every App Store app id.
bool valid(std::string_view text);
// The id text of an id member of a JSON answer or a database row: text as
// is, a number in decimal (a whole double without its fraction, as some
// answers send ids), "None" for anything else, as the engine's replies show
// a missing id.
std::string text(const Engine::Value& id);

}  // namespace AppId
