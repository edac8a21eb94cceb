#pragma once
// Text rules of the keywords board's fields.

#include <string>

namespace KWText {

// Without space separators and tabs at both ends; line breaks stay.
std::string trimSpaces(const std::string& text);

}  // namespace KWText
